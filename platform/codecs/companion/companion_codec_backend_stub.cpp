// A stand-in for the 32-bit programs' codec managers until the companion is
// built: a view that cannot answer.

#include "companion_codec_backend.h"

#include "paths.h"

#include <cstdlib>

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
    const char* root = std::getenv("SystemRoot");
    return root && IsDirectoryPath((WithTrailingSeparator(root) + "SysWOW64").c_str());
}

std::string CompanionPath()
{
    return "kinotell-codecs32.exe";
}

std::unique_ptr<CodecBackend> MakeCompanionCodecBackend(std::string /*companionPath*/)
{
    return std::make_unique<UnbuiltCompanion>();
}
