#pragma once
// A tiny builder of PE images (Windows DLLs) holding a version resource, for
// test fixtures made in the test; no committed binaries.
//
//   pe::Bytes dll = pe::image(pe::versionResource("040904E4",
//       {{"FileDescription", u"Xvid codec"}, {"FileVersion", u"1.3.7"}},
//       pe::Translation{0x0409, 0x04E4}));

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pe {

using Bytes = std::vector<std::uint8_t>;

// The text as UTF-16LE with its terminating zero.
Bytes utf16z(std::u16string_view text);

// One node of a version resource: wLength, wValueLength, wType, the key,
// padding to 32 bits, the value, then each child after padding to 32 bits.
// valueLength is stored as given (characters for text, bytes otherwise).
Bytes node(std::string_view key, std::uint16_t type, std::uint16_t valueLength, const Bytes& value,
           const std::vector<Bytes>& children = {});

// A String node: text type, wValueLength the characters with the zero.
Bytes string(std::string_view name, std::u16string_view value);
Bytes stringTable(std::string_view key, const std::vector<Bytes>& strings);
Bytes stringFileInfo(const std::vector<Bytes>& tables);

struct Translation {
    std::uint16_t language;
    std::uint16_t codePage;
};
Bytes varFileInfo(const std::vector<Translation>& translations);

// The VS_VERSION_INFO root with a fixed file info and these children.
Bytes versionInfo(const std::vector<Bytes>& children);

using Strings = std::vector<std::pair<std::string, std::u16string>>;
// The usual resource: the strings under one key, then the translation entry if given.
Bytes versionResource(std::string_view key, const Strings& strings, std::optional<Translation> translation);

struct ImageOptions {
    bool pe32Plus = false;
    // A named resource and an icon directory before the version entry.
    bool otherResourcesFirst = true;
    // The language entries under the version resource, all leading to it.
    std::vector<std::uint16_t> languages = {0x409};
    // The version resource named "VERSION" rather than numbered 1.
    bool namedVersion = false;
};

// A PE image: DOS header, PE header, a .text section, then a .rsrc section
// whose resource tree holds the given bytes as version resource 1, language
// 0x409 (unless the options say otherwise). Resource RVAs differ from their
// file offsets.
Bytes image(const Bytes& versionResource, ImageOptions options = {});

// A PE image with resources but no version resource.
Bytes imageWithoutVersion();

} // namespace pe
