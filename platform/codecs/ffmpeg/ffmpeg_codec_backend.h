#pragma once
// The codec managers answered from FFmpeg's libraries: a video compressor is
// installed for a code that libavformat's AVI table maps to a codec with a
// libavcodec decoder, and that decoder is its driver: szDriver holds the
// decoder's name, and its version information is the decoder's descriptive
// name, libavcodec's version and the maker FFmpeg. An audio format tag is
// known when the WAVE table holds exactly that tag for a codec with a
// decoder; libavcodec is the one audio driver. The tables are built once, on
// first use.

#include "codec_backend.h"
#include "codec_inventory.h"

#include <unordered_map>

struct AVCodec;

class FfmpegCodecBackend final : public CodecBackend {
public:
    // A value below the number of listed codes is an index: no printable
    // four-character code is that small.
    BOOL ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo) override;
    MMRESULT acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD fdwEnum) override;
    MMRESULT acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD fdwOpen) override;
    MMRESULT acmDriverClose(HACMDRIVER had, DWORD fdwClose) override;
    // The directory of the loaded libavcodec.
    std::string SystemDirectory() const override;
    // For the path of a video decoder's name inside SystemDirectory().
    std::optional<DriverVersionStrings> DriverVersion(std::string_view path) const override;

private:
    // The decoder for each code asked about so far (null: none): FFmpeg's
    // lookups are linear scans, and a scan asks about the same few codes for
    // every file.
    std::unordered_map<FOURCC, const AVCodec*> decoderByCode_;
};

// What the libraries FFmpeg's backend answers from decode, and the identity
// of libavcodec and libavformat as they were loaded.
CodecInventory FfmpegCodecInventory();
