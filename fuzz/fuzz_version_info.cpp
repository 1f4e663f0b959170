// Feeds arbitrary bytes to the version resource reader: once as a whole PE
// image, once as the version resource itself, and queries the blocks made
// from them, whole and cut to the 4096 bytes the codec page reads.

#include "version_info.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> image(data, size);
    const std::span<const std::uint8_t> resource = versioninfo::FindVersionResource(image);
    if (!resource.empty()) {
        if (resource.data() < data || resource.data() + resource.size() > data + size)
            std::abort();
        ReadResource(resource);
    }
    ReadResource(image);
    return 0;
}
