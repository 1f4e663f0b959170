#pragma once
// The codec managers answered from FFmpeg's libraries: a video compressor is
// installed for a code that libavformat's AVI table maps to a codec with a
// libavcodec decoder, and that decoder is its driver: szDriver holds the
// decoder's name, and its version information is the decoder's descriptive
// name, libavcodec's version and the maker FFmpeg. An audio format tag is
// known when the WAVE table holds exactly that tag for a codec with a
// decoder; libavcodec is the one audio driver.
//
// The libraries are read once, into the inventory the package also keeps a
// copy of, and the inventory's backend answers from it: the answers with the
// libraries loaded and from the copy are the same by construction.

#include "codec_inventory.h"

class FfmpegCodecBackend final : public InventoryCodecBackend {
public:
    FfmpegCodecBackend();
};

// What the libraries FFmpeg's backend answers from decode, and the identity
// of libavcodec and libavformat as they were loaded.
CodecInventory FfmpegCodecInventory();
