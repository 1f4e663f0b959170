// The file-version functions of version_info.h on the platform's own
// (version.dll). GetSystemDirectoryA asks the codec backend, as on Linux;
// the platform's backend asks the platform (win32_codec_backend.cpp).

#include "version_info.h"

#include "codec_backend.h"
#include "pe_version_resource.h"
#include "windows_bridge.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// The version resource of a driver the codec backend provides itself (the
// 32-bit programs' drivers, read by the companion): laid out as in a file,
// texts in UTF-16, so the platform's VerQueryValueA reads it as it reads a
// file's.
std::optional<std::vector<std::uint8_t>> BackendVersionResource(const char* path)
{
    const CodecBackend* backend = GetCodecBackend();
    if (!backend)
        return std::nullopt;
    const std::optional<DriverVersionStrings> strings = backend->DriverVersion(path);
    if (!strings)
        return std::nullopt;
    return versioninfo::BuildResource(*strings);
}

} // namespace

DWORD GetFileVersionInfoSizeA(const char* path, DWORD* handle)
{
    if (handle)
        *handle = 0;
    if (!path)
        return 0;
    if (const auto resource = BackendVersionResource(path)) {
        // Room for the texts VerQueryValueA converts after the resource, as
        // the platform asks for a file.
        return resource->size() < versioninfo::minBlockSize ? 0 : static_cast<DWORD>(2 * resource->size() + 8);
    }
    return win32::FileVersionInfoSizeA(path);
}

BOOL GetFileVersionInfoA(const char* path, DWORD /*handle*/, DWORD size, void* block)
{
    if (!path || !block || size < versioninfo::minBlockSize)
        return 0;
    if (const auto resource = BackendVersionResource(path)) {
        if (resource->size() < versioninfo::minBlockSize)
            return 0;
        std::memcpy(block, resource->data(), std::min<std::size_t>(size, resource->size()));
    } else if (!win32::FileVersionInfoA(path, size, block)) {
        return 0;
    }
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
