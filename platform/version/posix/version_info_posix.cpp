// The file-version functions of version_info.h over our own reader of PE
// version resources (analysis/pe_version_resource.h).

#include "version_info.h"

#include "codec_backend.h"
#include "pe_version_resource.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

namespace {

// No single read of a driver file takes more than this.
constexpr std::uint64_t maxReadSize = 64u << 20;

// Up to count bytes of the file from offset; fewer at its end.
std::vector<std::uint8_t> ReadRange(std::ifstream& in, std::uint64_t offset, std::uint64_t count)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(count, maxReadSize)));
    in.clear();
    if (!in.seekg(static_cast<std::streamoff>(offset)))
        return {};
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The version resource of a driver the codec backend provides itself, or of
// a regular file that is a PE image; empty when there is none.
std::vector<std::uint8_t> ReadVersionResource(const char* path)
{
    if (!path)
        return {};
    if (const CodecBackend* backend = GetCodecBackend()) {
        if (const std::optional<DriverVersionStrings> strings = backend->DriverVersion(path))
            return versioninfo::BuildResource(*strings);
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    const std::uint64_t fileSize = std::filesystem::file_size(path, error);
    if (error)
        return {};
    std::ifstream in(path, std::ios::binary);
    return versioninfo::ReadVersionResource(
        fileSize, [&in](std::uint64_t offset, std::uint64_t count) { return ReadRange(in, offset, count); });
}

} // namespace

DWORD GetFileVersionInfoSizeA(const char* path, DWORD* handle)
{
    if (handle)
        *handle = 0;
    const std::vector<std::uint8_t> resource = ReadVersionResource(path);
    if (resource.size() < versioninfo::minBlockSize)
        return 0;
    return static_cast<DWORD>(resource.size());
}

BOOL GetFileVersionInfoA(const char* path, DWORD /*handle*/, DWORD size, void* block)
{
    if (!block)
        return 0;
    const std::vector<std::uint8_t> resource = ReadVersionResource(path);
    if (resource.empty())
        return 0;
    return versioninfo::MakeBlock(resource, {static_cast<std::uint8_t*>(block), size}) ? 1 : 0;
}

BOOL VerQueryValueA(const void* block, const char* subBlock, void** value, UINT* length)
{
    if (value)
        *value = nullptr;
    if (length)
        *length = 0;
    if (!block || !subBlock || !value)
        return 0;
    return versioninfo::QueryValue(block, subBlock, value, length) ? 1 : 0;
}
