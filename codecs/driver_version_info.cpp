#include "driver_version_info.h"

#include "codec_backend.h"
#include "paths.h"
#include "version_info.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr UINT systemDirectoryRoom = 515;
// Only the head of the version information is read; the values are looked up there.
constexpr DWORD versionBlockSize = 4096;
constexpr const char* fallbackTranslationKey = "040904E4";

// "%04X%04X" of the first language and code page pair, or the fallback.
std::string TranslationKey(const void* block)
{
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block, "\\VarFileInfo\\Translation", &value, &length) || length < 4)
        return fallbackTranslationKey;
    WORD pair[2];
    std::memcpy(pair, value, sizeof pair);
    char key[9];
    std::snprintf(key, sizeof key, "%04X%04X", static_cast<unsigned>(pair[0]), static_cast<unsigned>(pair[1]));
    return key;
}

std::optional<std::string> QueryText(const void* block, const std::string& name)
{
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block, name.c_str(), &value, &length))
        return std::nullopt;
    // A damaged file may give a binary value here: never read past its length.
    const auto* text = static_cast<const char*>(value);
    return std::string(text, strnlen(text, length));
}

} // namespace

DriverVersionInfo ReadDriverVersionInfo(std::string_view driverFileName)
{
    DriverVersionInfo info;
    char systemDirectory[systemDirectoryRoom] = {};
    // A directory too long for the room is not copied at all; no path can be built then.
    if (GetSystemDirectoryA(systemDirectory, systemDirectoryRoom) >= systemDirectoryRoom)
        return info;
    const std::string path = std::string(systemDirectory) + pathSeparator + std::string(driverFileName);

    DWORD handle = 0;
    const DWORD room = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (room == 0)
        return info;
    // The block gets all the room the platform asks for: Windows' VerQueryValueA
    // keeps the texts it converts after the version information. Only the first
    // 4096 bytes are read into it, and only they are looked up.
    std::vector<std::uint8_t> block(room);
    if (!GetFileVersionInfoA(path.c_str(), 0, std::min(room, versionBlockSize), block.data()))
        return info;

    const std::string prefix = "\\StringFileInfo\\" + TranslationKey(block.data()) + "\\";
    info.fileDescription = QueryText(block.data(), prefix + "FileDescription");
    info.fileVersion = QueryText(block.data(), prefix + "FileVersion");
    info.companyName = QueryText(block.data(), prefix + "CompanyName");
    return info;
}
