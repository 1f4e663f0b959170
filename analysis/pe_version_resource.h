#pragma once
// The version resource (VS_VERSIONINFO) of a PE image (PE32 or PE32+), read
// over bytes held in memory: where the resource lies, the block that
// GetFileVersionInfoA fills from it, the query of VerQueryValueA, and a
// resource built from a driver's strings. No I/O: a file is read through
// the range reader its caller gives (platform/version/posix/).

#include "windows_types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

struct DriverVersionStrings;

namespace versioninfo {

// The smallest block: a root node's wLength, wValueLength and wType.
inline constexpr std::size_t minBlockSize = 6;

// The bytes of the first version resource (RT_VERSION, first name, first
// language) of a PE image (PE32 or PE32+), cut to what the image holds;
// empty when there is none or the image is damaged.
std::span<const std::uint8_t> FindVersionResource(std::span<const std::uint8_t> image);

// Writes the block for this resource: the resource cut to the block's size,
// its root's wLength cut to the bytes held, the text values turned into
// 8-bit text. False when fewer than minBlockSize bytes are held.
bool MakeBlock(std::span<const std::uint8_t> resource, std::span<std::uint8_t> block);

// Up to count bytes of a file from offset; fewer at its end, none when it
// cannot be read there.
using RangeReader = std::function<std::vector<std::uint8_t>(std::uint64_t offset, std::uint64_t count)>;

// The version resource of a file of fileSize bytes that is a PE image, read
// through read: only the headers, the resource directory's section and the
// resource itself, wherever they lie, never the whole file. Empty when there
// is none.
std::vector<std::uint8_t> ReadVersionResource(std::uint64_t fileSize, const RangeReader& read);

// The value that subBlock names in a block that MakeBlock wrote (see
// VerQueryValueA in version_info.h): value points into the block, length
// (when given) is its length. False when there is no such value.
bool QueryValue(const void* block, std::string_view subBlock, void** value, UINT* length);

// A version resource (VS_VERSIONINFO, texts in UTF-16) holding these strings
// and translations, laid out as a resource compiler writes one, without a
// fixed file info. Texts are cut to 1024 characters; what would not fit the
// nodes' 16-bit lengths is left out from the end.
std::vector<std::uint8_t> BuildResource(const DriverVersionStrings& strings);

} // namespace versioninfo
