// An audio codec driver (ACM) that no real codec shares, for the tests of the
// two views: one format tag of its own, KT_TAG (0x4B32 when built as i686,
// 0x4B64 as x86_64), with one format, 8000 Hz mono.

#include <windows.h>
#include <mmreg.h>
#include <msacm.h>

#include <cstring>
#include <cwchar>

namespace {

// The driver side of the audio compression manager (msacmdrv.h, which
// mingw-w64 does not ship).
constexpr UINT acmdmUser = DRV_USER;
// ACM's own messages start at 0x4000 + 0x2000 = 0x6000, which makes the three below 0x600A, 0x6019
// and 0x601A.
constexpr UINT acmdmBase = DRV_USER + 0x2000;
constexpr UINT acmdmDriverDetails = acmdmBase + 10;
constexpr UINT acmdmFormatTagDetails = acmdmBase + 25;
constexpr UINT acmdmFormatDetails = acmdmBase + 26;
// ACM passes a pointer to its own structure with DRV_OPEN, so the order and sizes of these fields
// must stay as they are. DriverProc reads fccType and writes dwError; the others only keep the
// layout.
struct AcmDriverOpenDesc { // ACMDRVOPENDESCW
    DWORD cbStruct;
    FOURCC fccType;
    FOURCC fccComp;
    DWORD dwVersion;
    DWORD dwFlags;
    DWORD dwError;
    LPCWSTR pszSectionName;
    LPCWSTR pszAliasName;
    DWORD dnDevNode;
};

// Clearing the structure also leaves cbSize at 0: no codec-specific bytes follow it. At 1000 bytes
// for 8000 samples a second, a one-byte block stands for 8 samples.
void FillFormat(WAVEFORMATEX& wf)
{
    wf = WAVEFORMATEX{};
    wf.wFormatTag = KT_TAG;
    wf.nChannels = 1;
    wf.nSamplesPerSec = 8000;
    wf.nAvgBytesPerSec = 1000;
    wf.nBlockAlign = 1;
    wf.wBitsPerSample = 8;
}

// The answer is built whole in a local structure and cut to the size the caller gave in cbStruct:
// a caller that announces 20 bytes gets the first 20, with cbStruct saying 20.
LRESULT DriverDetails(ACMDRIVERDETAILSW* details)
{
    ACMDRIVERDETAILSW d{};
    d.cbStruct = details->cbStruct < sizeof d ? details->cbStruct : sizeof d;
    d.fccType = ACMDRIVERDETAILS_FCCTYPE_AUDIOCODEC;
    d.fccComp = ACMDRIVERDETAILS_FCCCOMP_UNDEFINED;
    d.wMid = 0xFF;
    d.wPid = 0xFF;
    d.vdwACM = 0x03320000;
    d.vdwDriver = 0x01020003;
    d.fdwSupport = ACMDRIVERDETAILS_SUPPORTF_CODEC;
    d.cFormatTags = 1;
    // The count is one less than the array holds, so the last zero of d still ends the text.
    std::wcsncpy(d.szShortName, L"Kinotell " KT_CODE, ACMDRIVERDETAILS_SHORTNAME_CHARS - 1);
    std::wcsncpy(d.szLongName, L"Kinotell test audio codec " KT_CODE, ACMDRIVERDETAILS_LONGNAME_CHARS - 1);
    std::memcpy(details, &d, d.cbStruct);
    return MMSYSERR_NOERROR;
}

// The query kind decides which field holds the question: the index or the tag. Accepted queries
// all get the same answer, since there is one tag, at index 0.
LRESULT FormatTagDetails(ACMFORMATTAGDETAILSW* details, DWORD flags)
{
    switch (flags & ACM_FORMATTAGDETAILSF_QUERYMASK) {
    case ACM_FORMATTAGDETAILSF_INDEX:
        if (details->dwFormatTagIndex != 0)
            return ACMERR_NOTPOSSIBLE;
        break;
    case ACM_FORMATTAGDETAILSF_FORMATTAG:
        if (details->dwFormatTag != KT_TAG)
            return ACMERR_NOTPOSSIBLE;
        break;
    // WAVE_FORMAT_UNKNOWN asks for the largest format of any tag, and here one tag answers for
    // all.
    case ACM_FORMATTAGDETAILSF_LARGESTSIZE:
        if (details->dwFormatTag != WAVE_FORMAT_UNKNOWN && details->dwFormatTag != KT_TAG)
            return ACMERR_NOTPOSSIBLE;
        break;
    default:
        return MMSYSERR_NOTSUPPORTED;
    }
    details->dwFormatTagIndex = 0;
    details->dwFormatTag = KT_TAG;
    details->cbFormatSize = sizeof(WAVEFORMATEX);
    details->fdwSupport = ACMDRIVERDETAILS_SUPPORTF_CODEC;
    details->cStandardFormats = 1;
    std::wcsncpy(details->szFormatTag, L"Kinotell " KT_CODE " audio", ACMFORMATTAGDETAILS_FORMATTAG_CHARS - 1);
    return MMSYSERR_NOERROR;
}

// pwfx is checked before the switch because both queries use it: by index the format is written
// there, by format it is read there and left as it is.
LRESULT FormatDetails(ACMFORMATDETAILSW* details, DWORD flags)
{
    if (details->dwFormatTag != KT_TAG || !details->pwfx || details->cbwfx < sizeof(WAVEFORMATEX))
        return ACMERR_NOTPOSSIBLE;
    switch (flags & ACM_FORMATDETAILSF_QUERYMASK) {
    case ACM_FORMATDETAILSF_INDEX:
        if (details->dwFormatIndex != 0)
            return ACMERR_NOTPOSSIBLE;
        FillFormat(*details->pwfx);
        break;
    case ACM_FORMATDETAILSF_FORMAT:
        if (details->pwfx->wFormatTag != KT_TAG)
            return ACMERR_NOTPOSSIBLE;
        break;
    default:
        return MMSYSERR_NOTSUPPORTED;
    }
    details->fdwSupport = ACMDRIVERDETAILS_SUPPORTF_CODEC;
    std::wcsncpy(details->szFormat, L"8000 Hz, " KT_CODE " mono", ACMFORMATDETAILS_FORMAT_CHARS - 1);
    return MMSYSERR_NOERROR;
}

} // namespace

// No state is kept per open, so the driver id and handle are ignored and 1 serves as the id of
// each successful open.
extern "C" __declspec(dllexport) LRESULT WINAPI DriverProc(DWORD_PTR, HDRVR, UINT message, LPARAM param1,
                                                           LPARAM param2)
{
    switch (message) {
    case DRV_LOAD:
    case DRV_FREE:
    case DRV_ENABLE:
    case DRV_DISABLE:
    case DRV_CLOSE:
        return 1;
    case DRV_OPEN: {
        auto* open = reinterpret_cast<AcmDriverOpenDesc*>(param2);
        // An open without a description is accepted; there is no type to check.
        if (!open)
            return 1;
        if (open->fccType != ACMDRIVERDETAILS_FCCTYPE_AUDIOCODEC)
            return 0;
        open->dwError = MMSYSERR_NOERROR;
        return 1;
    }
    case acmdmDriverDetails:
        return DriverDetails(reinterpret_cast<ACMDRIVERDETAILSW*>(param1));
    case acmdmFormatTagDetails:
        return FormatTagDetails(reinterpret_cast<ACMFORMATTAGDETAILSW*>(param1), static_cast<DWORD>(param2));
    case acmdmFormatDetails:
        return FormatDetails(reinterpret_cast<ACMFORMATDETAILSW*>(param1), static_cast<DWORD>(param2));
    default:
        // Other messages from 0x4000 up are declined; lower ones go to the system's default
        // handling.
        return message >= acmdmUser ? MMSYSERR_NOTSUPPORTED : DefDriverProc(0, nullptr, message, param1, param2);
    }
}
