/*
 * Builds small Windows DLL images in memory, with or without a version resource, for code that
 * reads such files. Version data is assembled from the leaves up, each node wrapping its finished
 * children, then placed in a resource section and wrapped in headers. Offsets are taken from the
 * buffer's size as it grows, so the order of the appends fixes the layout. Fields whose value is
 * known only later are reserved as zeros and filled in afterwards.
 */
#include "pe_builder.h"

#include <stdexcept>

namespace pe {
namespace {

// Stores the low 16 bits, low byte first, and grows the buffer with zeros when the position lies
// past its end.
void put16(Bytes& b, std::size_t at, std::uint32_t v)
{
    if (b.size() < at + 2)
        b.resize(at + 2);
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// Aligns relative to the start of this buffer, not of the final file. A nested piece keeps its
// alignment only because its parent pads before appending it.
void pad(Bytes& b, std::size_t alignment)
{
    while (b.size() % alignment)
        b.push_back(0);
}

void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

std::u16string widen(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

// In an entry's target: the offset leads to another directory, not to a data entry.
constexpr std::uint32_t subdirectory = 0x80000000;
constexpr std::uint32_t highBit = 0x80000000; // in a name: the entry is named by a string
constexpr std::uint32_t textSectionRva = 0x1000;
constexpr std::uint32_t resourceSectionRva = 0x3000;
constexpr std::uint32_t fileAlignment = 0x200;

// A directory with one id entry; returns its offset.
std::size_t directory(Bytes& section, std::uint32_t id, std::uint32_t target)
{
    const std::size_t at = section.size();
    // 16 bytes of header, whose last two hold the number of id entries, then one entry of 8: the
    // id and the target.
    section.resize(at + 24);
    put16(section, at + 14, 1);
    put32(section, at + 16, id);
    put32(section, at + 20, target);
    return at;
}

// A directory of language entries, all with one target (set by the caller
// through the returned offsets of their targets).
std::vector<std::size_t> languageDirectory(Bytes& section, const std::vector<std::uint16_t>& languages)
{
    const std::size_t at = section.size();
    section.resize(at + 16 + 8 * languages.size());
    put16(section, at + 14, static_cast<std::uint32_t>(languages.size()));
    std::vector<std::size_t> targets;
    for (std::size_t i = 0; i < languages.size(); ++i) {
        put32(section, at + 16 + 8 * i, languages[i]);
        // With the directory at 32 and two languages, the entries start at 48 and 56 and their
        // targets are at 52 and 60.
        targets.push_back(at + 20 + 8 * i);
    }
    return targets;
}

// A null versionResource gives a section with a manifest entry of size 0 instead. Directory
// offsets count from the start of the section, which is why it is built in a buffer of its own.
Bytes resourceSection(const Bytes* versionResource, const ImageOptions& options)
{
    const bool otherResourcesFirst = options.otherResourcesFirst;
    // Root first, then an empty directory, the name and language levels,
    // the data entry, a resource name and the data.
    Bytes s(16);
    // Named entries come before those with ids, and ids ascend, as the format requires: the named
    // one, then 3, then 16 or 24.
    const std::size_t rootEntries = otherResourcesFirst ? 3 : 1;
    if (otherResourcesFirst) {
        put16(s, 12, 1); // named
        put16(s, 14, 2); // by id
    } else {
        put16(s, 14, 1);
    }
    s.resize(16 + 8 * rootEntries);
    // Sixteen zero bytes are a directory with no entries; the named type and the icon type share
    // it.
    const std::size_t empty = s.size();
    s.resize(empty + 16);
    const std::size_t languages = s.size();
    const std::vector<std::size_t> languageTargets = languageDirectory(s, options.languages); // set below
    const std::size_t names = directory(s, 1, subdirectory | static_cast<std::uint32_t>(languages));
    // Moves the entry from the id count to the named count. Its id field still holds 1 until the
    // name's offset replaces it below.
    if (options.namedVersion) {
        put16(s, names + 12, 1); // the one entry is named, not numbered
        put16(s, names + 14, 0);
    }
    const std::size_t entry = s.size();
    s.resize(entry + 16);
    // All languages lead to the same data entry.
    for (const std::size_t target : languageTargets)
        put32(s, target, static_cast<std::uint32_t>(entry));
    const std::size_t name = s.size();
    // A resource name starts with its length in UTF-16 units, 4 for ICON; the terminator that
    // utf16z adds is not counted.
    append(s, {4, 0});
    append(s, utf16z(u"ICON"));
    pad(s, 8);
    if (options.namedVersion) {
        put32(s, names + 16, highBit | static_cast<std::uint32_t>(s.size()));
        append(s, {7, 0});
        append(s, utf16z(u"VERSION"));
        pad(s, 8);
    }
    const std::size_t data = s.size();
    if (versionResource)
        append(s, *versionResource);

    // Unlike the offsets in directories, this is an address in the loaded image: data at offset
    // 0x80 is entered as 0x3080.
    put32(s, entry, resourceSectionRva + static_cast<std::uint32_t>(data));
    put32(s, entry + 4, versionResource ? static_cast<std::uint32_t>(versionResource->size()) : 0);

    const std::uint32_t versionType = versionResource ? 16 : 24; // else a manifest
    std::size_t at = 16;
    if (otherResourcesFirst) {
        put32(s, at, subdirectory | static_cast<std::uint32_t>(name));
        put32(s, at + 4, subdirectory | static_cast<std::uint32_t>(empty));
        put32(s, at + 8, 3); // icons
        put32(s, at + 12, subdirectory | static_cast<std::uint32_t>(empty));
        at += 16;
    }
    put32(s, at, versionType);
    put32(s, at + 4, subdirectory | static_cast<std::uint32_t>(names));
    return s;
}

Bytes buildImage(const Bytes& resources, bool pe32Plus)
{
    const std::uint32_t optionalSize = pe32Plus ? 240 : 224;
    const std::size_t dataDirectories = pe32Plus ? 112 : 96;
    // Rounds up to whole file blocks: 0x210 bytes take 0x400.
    const std::uint32_t resourceRawSize
        = static_cast<std::uint32_t>((resources.size() + fileAlignment - 1) / fileAlignment * fileAlignment);

    Bytes b(64);
    b[0] = 'M';
    b[1] = 'Z';
    put32(b, 0x3C, 0x40);
    const std::size_t pe = 0x40;
    put32(b, pe, 0x00004550);
    put16(b, pe + 4, pe32Plus ? 0x8664 : 0x14C);
    put16(b, pe + 6, 2); // sections
    put16(b, pe + 20, optionalSize);
    put16(b, pe + 22, 0x2102); // a DLL
    const std::size_t optional = pe + 24;
    put16(b, optional, pe32Plus ? 0x20B : 0x10B);
    put32(b, optional + dataDirectories - 4, 16); // NumberOfRvaAndSizes
    // Directory entries are 8 bytes each and resources are the third, hence 16 bytes in.
    put32(b, optional + dataDirectories + 16, resourceSectionRva);
    put32(b, optional + dataDirectories + 20, static_cast<std::uint32_t>(resources.size()));
    b.resize(optional + optionalSize);

    const auto section = [&](std::string_view name, std::uint32_t virtualSize, std::uint32_t rva,
                             std::uint32_t rawSize, std::uint32_t rawOffset) {
        const std::size_t at = b.size();
        b.resize(at + 40);
        for (std::size_t i = 0; i < name.size(); ++i)
            b[at + i] = static_cast<std::uint8_t>(name[i]);
        put32(b, at + 8, virtualSize);
        put32(b, at + 12, rva);
        put32(b, at + 16, rawSize);
        put32(b, at + 20, rawOffset);
        put32(b, at + 36, 0x40000040);
    };
    // The raw offsets 0x200 and 0x400 hold only while the headers fit in one block. For PE32+ they
    // take 64 + 24 + 240 + 2 * 40 = 408 bytes, under 512; a larger header or many more sections
    // would break this.
    section(".text", fileAlignment, textSectionRva, fileAlignment, fileAlignment);
    section(".rsrc", static_cast<std::uint32_t>(resources.size()), resourceSectionRva, resourceRawSize,
            2 * fileAlignment);
    pad(b, fileAlignment);
    // Exactly one block, so that the resources start at 0x400 as their section header says.
    b.resize(b.size() + fileAlignment, 0xCC); // .text
    append(b, resources);
    pad(b, fileAlignment);
    return b;
}

} // namespace

Bytes utf16z(std::u16string_view text)
{
    Bytes b;
    for (const char16_t unit : text) {
        b.push_back(static_cast<std::uint8_t>(unit));
        b.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    b.push_back(0);
    b.push_back(0);
    return b;
}

// The six header bytes are filled in last, when the length is known. Padding comes before each
// child, so the length includes no padding after the last. For the key "Translation" and one pair:
// 6 + 24 = 30, padded to 32, plus 4 gives 36.
Bytes node(std::string_view key, std::uint16_t type, std::uint16_t valueLength, const Bytes& value,
           const std::vector<Bytes>& children)
{
    Bytes b(6);
    append(b, utf16z(widen(key)));
    pad(b, 4);
    append(b, value);
    for (const Bytes& child : children) {
        pad(b, 4);
        append(b, child);
    }
    // The length field has 16 bits, and put16 would silently drop the rest.
    if (b.size() > 0xFFFF)
        throw std::length_error("version resource node longer than 65535 bytes");
    put16(b, 0, static_cast<std::uint32_t>(b.size()));
    put16(b, 2, valueLength);
    put16(b, 4, type);
    return b;
}

Bytes string(std::string_view name, std::u16string_view value)
{
    // Text values are measured in UTF-16 units with the terminator, so "1.0" gives 4; binary
    // values, as in varFileInfo, are measured in bytes.
    return node(name, 1, static_cast<std::uint16_t>(value.size() + 1), utf16z(value));
}

Bytes stringTable(std::string_view key, const std::vector<Bytes>& strings) { return node(key, 1, 0, {}, strings); }

Bytes stringFileInfo(const std::vector<Bytes>& tables) { return node("StringFileInfo", 1, 0, {}, tables); }

Bytes varFileInfo(const std::vector<Translation>& translations)
{
    Bytes pairs;
    for (const Translation& t : translations) {
        // Language 0x0409 with code page 0x04B0 becomes the bytes 09 04 B0 04.
        append(pairs, {static_cast<std::uint8_t>(t.language), static_cast<std::uint8_t>(t.language >> 8)});
        append(pairs, {static_cast<std::uint8_t>(t.codePage), static_cast<std::uint8_t>(t.codePage >> 8)});
    }
    const Bytes var = node("Translation", 0, static_cast<std::uint16_t>(pairs.size()), pairs);
    return node("VarFileInfo", 1, 0, {}, {var});
}

Bytes versionInfo(const std::vector<Bytes>& children)
{
    // Only the signature and the structure version are set; the numeric file and product versions
    // stay zero.
    Bytes fixed(52);
    put32(fixed, 0, 0xFEEF04BD);
    put32(fixed, 4, 0x00010000);
    return node("VS_VERSION_INFO", 0, 52, fixed, children);
}

// The key is used as given and not compared with the translation, so the two can disagree. Without
// a translation there is no VarFileInfo node at all.
Bytes versionResource(std::string_view key, const Strings& strings, std::optional<Translation> translation)
{
    std::vector<Bytes> nodes;
    for (const auto& [name, value] : strings)
        nodes.push_back(string(name, value));
    std::vector<Bytes> children{stringFileInfo({stringTable(key, nodes)})};
    if (translation)
        children.push_back(varFileInfo({*translation}));
    return versionInfo(children);
}

// The resource bytes go in unchecked, so a malformed resource can be wrapped as well.
Bytes image(const Bytes& versionResource, ImageOptions options)
{
    return buildImage(resourceSection(&versionResource, options), options.pe32Plus);
}

Bytes imageWithoutVersion() { return buildImage(resourceSection(nullptr, {}), false); }

} // namespace pe
