#pragma once
// A player stack's decoders (decoder_list.h) answered as the codec managers
// answer: a video code by code (exactly as registered, after the stack's own
// mapping of the code) and every code of every decoder by index, one row
// each; a format tag without a driver, and each decoder taking audio as an
// audio driver whose format tags are the tags it takes. A decoder's name is
// its friendly name (CompressorName; the tag's name on the audio side), its
// "driver" the DLL its class names ("no DLL registered" where none is), whose
// version information the list holds.
//
// A stack that reaches other managers through a wrapper (DirectShow's AVI
// Decompressor and ACM Wrapper: Video for Windows and the audio compression
// manager) also has, by code and by tag, what those have: their answer is
// given where no decoder of the list takes the code.

#include "codec_backend.h"
#include "decoder_list.h"

#include <memory>

class DecoderListCodecBackend final : public CodecBackend {
public:
    // wrapped, when given, must outlive this object.
    explicit DecoderListCodecBackend(DecoderList list, CodecBackend* wrapped = nullptr);

    BOOL ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo) override;
    MMRESULT acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD fdwEnum) override;
    MMRESULT acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD fdwOpen) override;
    MMRESULT acmDriverClose(HACMDRIVER had, DWORD fdwClose) override;
    std::string SystemDirectory() const override { return list_.systemDirectory; }
    bool DriverFileFound(std::string_view driverFile) const override;
    std::optional<DriverVersionStrings> DriverVersion(std::string_view path) const override;
    std::optional<std::string> CompressorName(const ICINFO& info) const override;
    // The list's error: the stack could not be asked.
    std::string LoadError() const override { return list_.error; }

    const DecoderList& List() const { return list_; }

private:
    struct Row {
        std::size_t decoder;
        FOURCC code;
    };
    const DecoderList::Decoder* DecoderOf(HACMDRIVERID hadid) const;
    const DecoderList::Decoder* OpenDecoderOf(HACMDRIVER had) const;
    const DecoderList::Decoder* DecoderTakingCode(FOURCC code) const;
    bool FillCompressor(const DecoderList::Decoder& decoder, FOURCC code, ICINFO& icinfo) const;
    bool OwnDriver(std::string_view driverFile) const;

    DecoderList list_;
    CodecBackend* wrapped_;
    std::vector<Row> videoRows_;
    std::vector<std::size_t> audioDecoders_; // indexes of decoders taking audio
    // Each audio decoder's identifier and open handle are the addresses of its two bytes here.
    std::unique_ptr<char[]> handles_;
};

// The "driver" of a decoder: its DLL's name, or "no DLL registered".
std::string DecoderDriverText(const DecoderList::Decoder& decoder);
