// A stand-in for the 32-bit programs' codec managers until the companion is
// built: a view that cannot answer. Until then the system is taken to run
// no 32-bit programs, so that the programs have the one view of 64-bit
// programs, as before; MakeWindowsCodecViews shows the second view.

#include "companion_codec_backend.h"

namespace {

class UnbuiltCompanion final : public CodecBackend {
public:
    BOOL ICInfo(DWORD, DWORD, ICINFO*) override { return 0; }
    MMRESULT acmFormatTagDetailsA(HACMDRIVER, ACMFORMATTAGDETAILSA*, DWORD) override { return MMSYSERR_ERROR; }
    MMRESULT acmFormatDetailsA(HACMDRIVER, ACMFORMATDETAILSA*, DWORD) override { return MMSYSERR_ERROR; }
    MMRESULT acmDriverEnum(ACMDRIVERENUMCB, DWORD_PTR, DWORD) override { return MMSYSERR_ERROR; }
    MMRESULT acmDriverDetailsA(HACMDRIVERID, ACMDRIVERDETAILSA*, DWORD) override { return MMSYSERR_ERROR; }
    MMRESULT acmDriverOpen(HACMDRIVER*, HACMDRIVERID, DWORD) override { return MMSYSERR_ERROR; }
    MMRESULT acmDriverClose(HACMDRIVER, DWORD) override { return MMSYSERR_ERROR; }
    std::string SystemDirectory() const override { return {}; }
    bool DriverFileFound(std::string_view) const override { return false; }
    std::string LoadError() const override { return "not built yet"; }
};

} // namespace

bool SystemRuns32BitPrograms()
{
    return false;
}

std::string CompanionPath()
{
    return "kinotell-codecs32.exe";
}

std::unique_ptr<CodecBackend> MakeCompanionCodecBackend(std::string /*companionPath*/)
{
    return std::make_unique<UnbuiltCompanion>();
}
