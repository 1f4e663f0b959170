// Feeds arbitrary bytes to the version resource reader: once as a whole PE
// image, once as the version resource itself, and queries the blocks made
// from them, whole and cut to the 4096 bytes the codec page reads.

#include "version_info.h"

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
    if (!versioninfo::MakeBlock(resource, block))
        std::abort(); // every size from the header's up is a valid block
    for (const char* name : queries) {
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueA(block.data(), name, &value, &length)) {
            if (value || length)
                std::abort();
            continue;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(value);
        const std::uint8_t* end = block.data() + block.size();
        if (bytes < block.data() || bytes > end) {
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
    QueryAll(copy, versioninfo::blockHeaderSize + copy.size());
    QueryAll(copy, 4096);
    QueryAll(copy, versioninfo::blockHeaderSize + copy.size() / 2);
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
