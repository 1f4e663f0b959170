// The file-version functions of version_info.h on the platform's own
// (version.dll). GetSystemDirectoryA asks the codec backend, as on Linux;
// the platform's backend asks the platform (win32_codec_backend.cpp).

#include "version_info.h"

#include "pe_version_resource.h"
#include "windows_bridge.h"

#include <cstdint>
#include <cstring>

DWORD GetFileVersionInfoSizeA(const char* path, DWORD* handle)
{
    if (handle)
        *handle = 0;
    return path ? win32::FileVersionInfoSizeA(path) : 0;
}

BOOL GetFileVersionInfoA(const char* path, DWORD /*handle*/, DWORD size, void* block)
{
    if (!path || !block || size < versioninfo::minBlockSize || !win32::FileVersionInfoA(path, size, block))
        return 0;
    // The platform copies at most size bytes but leaves the root node's length
    // as the file declares it; cut it to what the block holds, so that
    // VerQueryValueA looks no further, and keeps its converted texts within
    // the room GetFileVersionInfoSizeA asked for.
    auto* bytes = static_cast<std::uint8_t*>(block);
    const unsigned declared = bytes[0] | bytes[1] << 8;
    if (declared > size) {
        bytes[0] = static_cast<std::uint8_t>(size & 0xFF);
        bytes[1] = static_cast<std::uint8_t>(size >> 8 & 0xFF);
    }
    return 1;
}

BOOL VerQueryValueA(const void* block, const char* subBlock, void** value, UINT* length)
{
    if (value)
        *value = nullptr;
    if (length)
        *length = 0;
    if (!block || !subBlock || !value)
        return 0;
    return win32::VersionQueryValueA(block, subBlock, value, length) ? 1 : 0;
}
