#pragma once
// The player stacks of this process: Media Foundation's decoders, and
// DirectShow's decoder filters and DMOs, each a codec backend answering from
// the decoders the stack lists (decoder_list_backend.h). A backend asks its
// stack once, at its first question; the views make one for each session.
// COM and Media Foundation start at the first question of the process, on
// its thread, and stop, in that order, when the PlayerStacks that the
// backends share goes.

#include "codec_backend.h"

#include <memory>
#include <string>

// Keeps the stacks started while it lives.
class PlayerStacks {
public:
    PlayerStacks() = default;
    ~PlayerStacks();
    PlayerStacks(const PlayerStacks&) = delete;
    PlayerStacks& operator=(const PlayerStacks&) = delete;
};

// Media Foundation, loaded from library ("mfplat.dll").
std::unique_ptr<CodecBackend> MakeMediaFoundationBackend(std::shared_ptr<PlayerStacks> stacks, std::string library);
// DirectShow; its AVI Decompressor and ACM Wrapper give it what
// videoForWindows (the same process's managers, which must outlive it) has.
std::unique_ptr<CodecBackend> MakeDirectShowBackend(std::shared_ptr<PlayerStacks> stacks, CodecBackend& videoForWindows);
