/*
 * Passes codec manager calls on to the win32 bridge, translating between the record types of the
 * two sides. A details query checks the caller's record, copies the request into a zeroed bridge
 * record, makes the call and copies the results back only on success. Driver handles cross by cast
 * alone, and enumeration goes through a small adapter that restores the caller's callback.
 */
#include "win32_codec_backend.h"

#include "windows_bridge.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies the whole array, terminator included, between character types that differ in name but not
// in size. Both arrays share N, so a field whose length differs between the two sides fails to
// compile instead of being cut short.
template <typename To, typename From, std::size_t N>
void CopyText(To (&to)[N], const From (&from)[N])
{
    static_assert(sizeof(To) == sizeof(From));
    std::memcpy(to, from, sizeof to);
}

// Only the type changes, never the value, so a driver handle from acmDriverOpen can be handed
// straight to the details calls and acmDriverClose.
HACMDRIVERID OurDriverId(win32::AcmDriverId id) { return static_cast<HACMDRIVERID>(id); }
HACMDRIVER OurDriver(win32::AcmDriver driver) { return static_cast<HACMDRIVER>(driver); }

// The bridge's callback gets a single instance value, so the caller's function and its own
// instance travel together behind a pointer to this.
struct EnumCall {
    ACMDRIVERENUMCB callback;
    DWORD_PTR instance;
};

// Turns the callback's BOOL into a bool; a zero from the caller asks for the enumeration to stop.
bool ForwardDriver(win32::AcmDriverId id, std::uintptr_t instance, std::uint32_t support)
{
    const auto* call = reinterpret_cast<const EnumCall*>(instance);
    return call->callback(OurDriverId(id), call->instance, support) != 0;
}

} // namespace

BOOL Win32CodecBackend::ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo)
{
    win32::CompressorInfo info{};
    if (!icinfo || !win32::CompressorInfoFor(fccType, fccHandler, info))
        return 0;
    // Set here, not read, so the caller needn't fill in the size beforehand.
    icinfo->dwSize = sizeof(ICINFO);
    icinfo->fccType = info.type;
    icinfo->fccHandler = info.handler;
    icinfo->dwFlags = info.flags;
    icinfo->dwVersion = info.version;
    icinfo->dwVersionICM = info.versionIcm;
    CopyText(icinfo->szName, info.name);
    CopyText(icinfo->szDescription, info.description);
    CopyText(icinfo->szDriver, info.driver);
    return 1;
}

MMRESULT Win32CodecBackend::acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details, DWORD fdwDetails)
{
    // A record smaller than this structure would be written past its end; a larger one is
    // accepted.
    if (!details || details->cbStruct < sizeof(ACMFORMATTAGDETAILSA))
        return MMSYSERR_INVALPARAM;
    win32::AcmFormatTagDetails sdk{};
    // Index and tag both go in because fdwDetails decides which of them selects the format tag,
    // and both come back filled in.
    sdk.formatTagIndex = details->dwFormatTagIndex;
    sdk.formatTag = details->dwFormatTag;
    const MMRESULT result = win32::AcmFormatTagDetailsA(had, sdk, fdwDetails);
    if (result != MMSYSERR_NOERROR)
        return result;
    details->dwFormatTagIndex = sdk.formatTagIndex;
    details->dwFormatTag = sdk.formatTag;
    details->cbFormatSize = sdk.formatSize;
    details->fdwSupport = sdk.support;
    details->cFormats = sdk.formats;
    CopyText(details->szFormatTag, sdk.formatTagName);
    return result;
}

MMRESULT Win32CodecBackend::acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails)
{
    if (!details || details->cbStruct < sizeof(ACMFORMATDETAILSA) || !details->pwfx)
        return MMSYSERR_INVALPARAM;
    win32::AcmFormatDetails sdk{};
    sdk.formatIndex = details->dwFormatIndex;
    sdk.formatTag = details->dwFormatTag;
    sdk.waveFormat = details->pwfx; // the packed wave format is the same bytes on both sides
    // The room in the caller's own buffer. The wave format is written there directly, which is why
    // it isn't among the fields copied back below.
    sdk.waveFormatSize = details->cbwfx;
    const MMRESULT result = win32::AcmFormatDetailsA(had, sdk, fdwDetails);
    if (result != MMSYSERR_NOERROR)
        return result;
    details->dwFormatIndex = sdk.formatIndex;
    details->dwFormatTag = sdk.formatTag;
    details->fdwSupport = sdk.support;
    CopyText(details->szFormat, sdk.formatName);
    return result;
}

MMRESULT Win32CodecBackend::acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD fdwEnum)
{
    if (!fnCallback)
        return MMSYSERR_INVALPARAM;
    // Lives on this stack frame, which suffices because acmDriverEnum makes its callbacks before
    // it returns.
    EnumCall call{fnCallback, dwInstance};
    return win32::AcmDriverEnum(ForwardDriver, reinterpret_cast<std::uintptr_t>(&call), fdwEnum);
}

MMRESULT Win32CodecBackend::acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details, DWORD fdwDetails)
{
    if (!details || details->cbStruct < sizeof(ACMDRIVERDETAILSA))
        return MMSYSERR_INVALPARAM;
    // The driver is chosen by hadid alone, so nothing from the caller's record goes in, and its
    // cbStruct is left as it was.
    win32::AcmDriverDetails sdk{};
    const MMRESULT result = win32::AcmDriverDetailsA(hadid, sdk, fdwDetails);
    if (result != MMSYSERR_NOERROR)
        return result;
    details->fccType = sdk.type;
    details->fccComp = sdk.component;
    details->wMid = sdk.manufacturer;
    details->wPid = sdk.product;
    details->vdwACM = sdk.acmVersion;
    details->vdwDriver = sdk.driverVersion;
    details->fdwSupport = sdk.support;
    details->cFormatTags = sdk.formatTags;
    details->cFilterTags = sdk.filterTags;
    details->hicon = sdk.icon;
    CopyText(details->szShortName, sdk.shortName);
    CopyText(details->szLongName, sdk.longName);
    CopyText(details->szCopyright, sdk.copyright);
    CopyText(details->szLicensing, sdk.licensing);
    CopyText(details->szFeatures, sdk.features);
    return result;
}

MMRESULT Win32CodecBackend::acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD fdwOpen)
{
    if (!phad)
        return MMSYSERR_INVALPARAM;
    // Starts as null because *phad is written even when the open fails: the caller then doesn't
    // keep a stale handle.
    win32::AcmDriver driver = nullptr;
    const MMRESULT result = win32::AcmDriverOpen(driver, hadid, fdwOpen);
    *phad = OurDriver(driver);
    return result;
}

MMRESULT Win32CodecBackend::acmDriverClose(HACMDRIVER had, DWORD fdwClose)
{
    return win32::AcmDriverClose(had, fdwClose);
}

// The platform's call counts the terminator only when the buffer is too small. For a path of 300
// characters the first call returns 301, the buffer grows to 301, and the second returns 300,
// which is below the size and so accepted.
std::string Win32CodecBackend::SystemDirectory() const
{
    std::vector<char> buffer(260);
    unsigned length = win32::SystemDirectoryA(buffer.data(), static_cast<unsigned>(buffer.size()));
    if (length >= buffer.size()) { // too small: length is the room it needs
        buffer.resize(length);
        length = win32::SystemDirectoryA(buffer.data(), static_cast<unsigned>(buffer.size()));
    }
    // Zero means the call failed; a length that still doesn't fit means the second try fell short
    // too. Either gives an empty string.
    if (length == 0 || length >= buffer.size())
        return {};
    return std::string(buffer.data(), length);
}

// The view need not end in a null character, so it is copied into a string before its pointer is
// passed on.
bool Win32CodecBackend::DriverFileFound(std::string_view driverFile) const
{
    // A compressor installed as a function in a program has no driver file.
    return driverFile.empty() || win32::DriverFileFound(std::string(driverFile).c_str());
}
