// Feeds arbitrary bytes to the version resource reader, three ways:
// - as a driver file: the bytes are written to a file and read back through
//   GetFileVersionInfoSizeA and GetFileVersionInfoA, the range reads the
//   codec page makes, and the blocks must equal those the in-memory lookup
//   makes from the same bytes;
// - as a whole PE image held in memory;
// - as the version resource itself;
// and queries the blocks made from them, whole and cut to the 4096 bytes the
// codec page reads.

#include "pe_version_resource.h"
#include "scratch_files.h"
#include "version_info.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

const char* const queries[] = {
    "\\",
    "\\VarFileInfo\\Translation",
    "\\StringFileInfo\\040904E4\\FileDescription",
    "\\StringFileInfo\\040904E4\\FileVersion",
    "\\StringFileInfo\\040904B0\\CompanyName",
    "\\StringFileInfo",
    "\\\\a\\\\b\\c\\d\\e\\f\\g\\h\\i\\j",
};

void QueryAll(std::span<const std::uint8_t> resource, std::size_t blockSize)
{
    std::vector<std::uint8_t> block(blockSize);
    const bool holdsRoot = std::min(resource.size(), blockSize) >= versioninfo::minBlockSize;
    if (versioninfo::MakeBlock(resource, block) != holdsRoot)
        std::abort();
    if (!holdsRoot)
        return;
    // No query may look past the root's wLength, cut to the bytes held: the
    // queries run on an exact-size copy of what it covers (at least the three
    // words every block has), so that the sanitizer sees any read past it.
    const std::size_t rootLength = static_cast<std::size_t>(block[0] | block[1] << 8);
    if (rootLength > std::min(resource.size(), blockSize))
        std::abort();
    const std::vector<std::uint8_t> root(block.begin(),
                                         block.begin() + static_cast<std::ptrdiff_t>(
                                             std::max(rootLength, versioninfo::minBlockSize)));
    const std::uint8_t* end = root.data() + rootLength;
    for (const char* name : queries) {
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueA(root.data(), name, &value, &length)) {
            if (value || length)
                std::abort();
            continue;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(value);
        if (bytes < root.data() || bytes > end) {
            if (length != 1 || *bytes != 0)
                std::abort(); // only the empty text lives outside the block
            continue;
        }
        if (length > static_cast<std::size_t>(end - bytes))
            std::abort();
    }
}

void ReadResource(std::span<const std::uint8_t> resource)
{
    // An exact-size copy, so that the sanitizer sees any read past its end.
    const std::vector<std::uint8_t> copy(resource.begin(), resource.end());
    QueryAll(copy, copy.size());
    QueryAll(copy, 4096);
    QueryAll(copy, copy.size() / 2);
}

// One file for the whole run, rewritten for each input.
std::string& DriverFile()
{
    static std::string path;
    return path;
}

// The file-reading path gives what the in-memory lookup gives: the same size
// and, for a block of that size and of the codec page's 4096 bytes, the same
// bytes.
void CompareWithFile(std::span<const std::uint8_t> image, std::span<const std::uint8_t> resource)
{
    WriteScratchFile(DriverFile(), image);
    const char* path = DriverFile().c_str();
    DWORD handle = 1;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    const DWORD expectedSize = resource.size() >= versioninfo::minBlockSize ? static_cast<DWORD>(resource.size()) : 0;
    if (size != expectedSize || handle != 0)
        std::abort();
    for (const std::size_t blockSize : {static_cast<std::size_t>(size), std::size_t{4096}}) {
        std::vector<std::uint8_t> fromFile(blockSize, 0xA5);
        std::vector<std::uint8_t> inMemory(blockSize, 0xA5);
        const bool filled = GetFileVersionInfoA(path, 0, static_cast<DWORD>(blockSize), fromFile.data()) != 0;
        const bool made = !resource.empty() && versioninfo::MakeBlock(resource, inMemory);
        if (filled != made || fromFile != inMemory)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    DriverFile() = MakeScratchDirectory() + "/codec.dll";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> image(data, size);
    const std::span<const std::uint8_t> resource = versioninfo::FindVersionResource(image);
    if (!resource.empty()) {
        if (resource.data() < data || resource.data() + resource.size() > data + size)
            std::abort();
        ReadResource(resource);
    }
    CompareWithFile(image, resource);
    ReadResource(image);
    return 0;
}
