// The video compressor manager and the audio compression manager of the
// platform, behind windows_bridge.h.

#include "windows_bridge.h"

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>
#include <vfw.h>

#include <cstring>
#include <vector>

namespace win32 {
namespace {

// Copies the whole array, terminating zero included. The element types may differ, but a width or
// a length that does not match the SDK's stops the build instead of cutting a text.
template <typename To, typename From, std::size_t N, std::size_t M>
void CopyText(To (&to)[N], const From (&from)[M])
{
    static_assert(sizeof(To) == sizeof(From) && N == M);
    std::memcpy(to, from, sizeof to);
}

// Carries the caller's callback and its own instance value through the single instance argument
// that the platform passes along.
struct EnumCall {
    AcmDriverCallback callback;
    std::uintptr_t instance;
};

// Unpacks the EnumCall that AcmDriverEnum passed as the instance. A false answer from the callback
// becomes FALSE, which ends the enumeration.
BOOL CALLBACK ForwardDriver(HACMDRIVERID id, DWORD_PTR instance, DWORD support)
{
    const auto* call = reinterpret_cast<const EnumCall*>(instance);
    return call->callback(id, call->instance, support) ? TRUE : FALSE;
}

} // namespace

// Asks through the SDK's own record and copies field by field, so info stays untouched when the
// platform knows no such compressor.
bool CompressorInfoFor(std::uint32_t type, std::uint32_t handler, CompressorInfo& info)
{
    ICINFO sdk{};
    sdk.dwSize = sizeof sdk;
    if (!::ICInfo(type, handler, &sdk))
        return false;
    // The size of our record, not the count ICInfo returned or the SDK's dwSize.
    info.size = sizeof info;
    info.type = sdk.fccType;
    info.handler = sdk.fccHandler;
    info.flags = sdk.dwFlags;
    info.version = sdk.dwVersion;
    info.versionIcm = sdk.dwVersionICM;
    CopyText(info.name, sdk.szName);
    CopyText(info.description, sdk.szDescription);
    CopyText(info.driver, sdk.szDriver);
    return true;
}

bool DriverFileFound(const char* name)
{
    const int room = ::MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    // The count includes the terminating zero: "a.dll" gives 6, an empty name 1, and a failed
    // conversion 0.
    if (room <= 1)
        return false;
    std::vector<wchar_t> wide(static_cast<std::size_t>(room));
    ::MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), room);
    // With no buffer, the call only reports the room the full path needs. The null path means the
    // platform's own search order.
    const DWORD length = ::SearchPathW(nullptr, wide.data(), nullptr, 0, nullptr, nullptr);
    if (length == 0)
        return false;
    std::vector<wchar_t> found(length + 1);
    const DWORD got = ::SearchPathW(nullptr, wide.data(), nullptr, length + 1, found.data(), nullptr);
    // Zero means the file is no longer found. A result that outgrew the room measured a moment ago
    // still counts as found, though its attributes are not checked.
    if (got == 0 || got > length)
        return got != 0;
    // The search can also match a folder of that name, which is no driver file.
    const DWORD attributes = ::GetFileAttributesW(found.data());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Both the index and the tag go in, since flags decide which of them selects the entry. On failure
// the platform's code is returned and details keeps its values.
unsigned AcmFormatTagDetailsA(AcmDriver driver, AcmFormatTagDetails& details, std::uint32_t flags)
{
    ACMFORMATTAGDETAILSA sdk{};
    sdk.cbStruct = sizeof sdk;
    sdk.dwFormatTagIndex = details.formatTagIndex;
    sdk.dwFormatTag = details.formatTag;
    const MMRESULT result = ::acmFormatTagDetailsA(static_cast<HACMDRIVER>(driver), &sdk, flags);
    if (result != MMSYSERR_NOERROR)
        return result;
    details.formatTagIndex = sdk.dwFormatTagIndex;
    details.formatTag = sdk.dwFormatTag;
    details.formatSize = sdk.cbFormatSize;
    details.support = sdk.fdwSupport;
    details.formats = sdk.cStandardFormats;
    CopyText(details.formatTagName, sdk.szFormatTag);
    return result;
}

unsigned AcmFormatDetailsA(AcmDriver driver, AcmFormatDetails& details, std::uint32_t flags)
{
    ACMFORMATDETAILSA sdk{};
    sdk.cbStruct = sizeof sdk;
    sdk.dwFormatIndex = details.formatIndex;
    sdk.dwFormatTag = details.formatTag;
    // The platform writes the format straight into the caller's buffer, so it is not copied back
    // below. waveFormatSize must be the room really there.
    sdk.pwfx = static_cast<WAVEFORMATEX*>(details.waveFormat);
    sdk.cbwfx = details.waveFormatSize;
    const MMRESULT result = ::acmFormatDetailsA(static_cast<HACMDRIVER>(driver), &sdk, flags);
    if (result != MMSYSERR_NOERROR)
        return result;
    details.formatIndex = sdk.dwFormatIndex;
    details.formatTag = sdk.dwFormatTag;
    details.support = sdk.fdwSupport;
    CopyText(details.formatName, sdk.szFormat);
    return result;
}

// Nothing in details is read as input: id alone selects the driver. The fields are filled only on
// success.
unsigned AcmDriverDetailsA(AcmDriverId id, AcmDriverDetails& details, std::uint32_t flags)
{
    ACMDRIVERDETAILSA sdk{};
    sdk.cbStruct = sizeof sdk;
    const MMRESULT result = ::acmDriverDetailsA(static_cast<HACMDRIVERID>(id), &sdk, flags);
    if (result != MMSYSERR_NOERROR)
        return result;
    details.type = sdk.fccType;
    details.component = sdk.fccComp;
    details.manufacturer = sdk.wMid;
    details.product = sdk.wPid;
    details.acmVersion = sdk.vdwACM;
    details.driverVersion = sdk.vdwDriver;
    details.support = sdk.fdwSupport;
    details.formatTags = sdk.cFormatTags;
    details.filterTags = sdk.cFilterTags;
    details.icon = sdk.hicon;
    CopyText(details.shortName, sdk.szShortName);
    CopyText(details.longName, sdk.szLongName);
    CopyText(details.copyright, sdk.szCopyright);
    CopyText(details.licensing, sdk.szLicensing);
    CopyText(details.features, sdk.szFeatures);
    return result;
}

unsigned AcmDriverEnum(AcmDriverCallback callback, std::uintptr_t instance, std::uint32_t flags)
{
    // May live on the stack, because acmDriverEnum makes all its callbacks before it returns.
    EnumCall call{callback, instance};
    return ::acmDriverEnum(ForwardDriver, reinterpret_cast<DWORD_PTR>(&call), flags);
}

unsigned AcmDriverOpen(AcmDriver& driver, AcmDriverId id, std::uint32_t flags)
{
    HACMDRIVER opened = nullptr;
    const MMRESULT result = ::acmDriverOpen(&opened, static_cast<HACMDRIVERID>(id), flags);
    // A failed open leaves null in driver, never an earlier handle. A successful one is the
    // caller's to release with AcmDriverClose.
    driver = result == MMSYSERR_NOERROR ? opened : nullptr;
    return result;
}

unsigned AcmDriverClose(AcmDriver driver, std::uint32_t flags)
{
    return ::acmDriverClose(static_cast<HACMDRIVER>(driver), flags);
}

} // namespace win32
