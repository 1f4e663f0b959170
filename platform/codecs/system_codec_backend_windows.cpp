// On Windows the system's codec managers are the platform's own, in each
// view the system has.

#include "companion_codec_backend.h"
#include "player_stack_backend.h"
#include "system_codec_backend.h"
#include "win32_codec_backend.h"
#include "windows_codec_views.h"

std::unique_ptr<CodecViewsBackend> MakeWindowsCodecViews(bool runs32BitPrograms, std::string companionPath,
                                                         std::string mediaFoundationLibrary)
{
    auto views = std::make_unique<CodecViewsBackend>();
    auto videoForWindows = std::make_unique<Win32CodecBackend>();
    // Taken before the move below: moving the unique_ptr leaves the object where it is, so the
    // reference stays good while the new owner keeps it.
    CodecBackend& wrapped = *videoForWindows;
    views->AddView({"VfW 64-bit", "64-bit Video for Windows players"}, std::move(videoForWindows));
    // Shared by the Media Foundation and DirectShow views: each lambda holds its own shared_ptr,
    // which keeps the object alive after this function returns.
    auto stacks = std::make_shared<PlayerStacks>();
    views->AddSessionView({"MF 64-bit", "64-bit Media Foundation players"},
                          [stacks, library = std::move(mediaFoundationLibrary)] {
                              return MakeMediaFoundationBackend(stacks, library);
                          });
    // The lambda only borrows the 64-bit Video for Windows backend through a plain pointer, so it
    // must not run once that backend is destroyed.
    views->AddSessionView({"DS 64-bit", "64-bit DirectShow players"},
                          [stacks, vfw = &wrapped] { return MakeDirectShowBackend(stacks, *vfw); });
    if (runs32BitPrograms)
        views->AddSessionView({"VfW 32-bit", "32-bit Video for Windows players"},
                              [path = std::move(companionPath)] { return MakeCompanionCodecBackend(path); });
    return views;
}

std::unique_ptr<CodecBackend> MakeSystemCodecBackend()
{
    return MakeWindowsCodecViews(SystemRuns32BitPrograms(), CompanionPath());
}
