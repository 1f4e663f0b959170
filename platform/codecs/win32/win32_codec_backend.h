#pragma once
// The codec managers of the platform itself: the video compressor manager
// (ICInfo, vfw32) and the audio compression manager (msacm32). Each call is
// forwarded to the real function, its record copied field by field.

#include "codec_backend.h"

class Win32CodecBackend final : public CodecBackend {
public:
    BOOL ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo) override;
    MMRESULT acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD fdwEnum) override;
    MMRESULT acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD fdwOpen) override;
    MMRESULT acmDriverClose(HACMDRIVER had, DWORD fdwClose) override;
    // The platform's system directory.
    std::string SystemDirectory() const override;
    // Looked for where the platform loads a driver from (SearchPathW: the
    // program's folder, the current one, the system and Windows folders,
    // PATH), without loading it.
    bool DriverFileFound(std::string_view driverFile) const override;
};
