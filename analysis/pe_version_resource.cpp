#include "pe_version_resource.h"

#include "byte_window.h"
#include "codec_backend.h"
#include "utf8.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace versioninfo {
namespace {

using Bytes = std::span<const std::uint8_t>;

bool Holds(Bytes b, std::size_t at, std::size_t count) { return ByteWindow(b).holds(at, count); }

// Little-endian fields; 0 when the field does not lie inside the bytes.
std::uint16_t Le16(Bytes b, std::size_t at) { return ByteWindow(b).le16(at); }
std::uint32_t Le32(Bytes b, std::size_t at) { return ByteWindow(b).le32(at); }

std::size_t Align4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

// ---- PE image: headers, sections, resource directory ----

constexpr std::uint32_t peSignature = 0x00004550; // "PE\0\0"
constexpr std::uint16_t pe32Magic = 0x10B;
constexpr std::uint16_t pe32PlusMagic = 0x20B;
constexpr std::uint32_t resourceDirectoryIndex = 2;
constexpr std::uint32_t rtVersion = 16;
constexpr std::uint32_t highBit = 0x80000000; // entry name is a string / target is a subdirectory

struct Section {
    std::uint32_t virtualAddress;
    std::uint32_t rawSize;
    std::uint32_t rawOffset;
};

struct FileRange {
    std::uint64_t offset;
    std::uint64_t size;
};

// Where the bytes from rva to the end of its section's raw data lie in a file
// of fileSize bytes, cut at the file's end.
std::optional<FileRange> RvaRange(const std::vector<Section>& sections, std::uint32_t rva, std::uint64_t fileSize)
{
    for (const Section& s : sections) {
        if (rva < s.virtualAddress || rva - s.virtualAddress >= s.rawSize)
            continue;
        const std::uint64_t delta = rva - s.virtualAddress;
        const std::uint64_t offset = s.rawOffset + delta;
        if (offset >= fileSize)
            return std::nullopt;
        return FileRange{offset, std::min<std::uint64_t>(s.rawSize - delta, fileSize - offset)};
    }
    return std::nullopt;
}

std::optional<Bytes> MapRva(Bytes image, const std::vector<Section>& sections, std::uint32_t rva)
{
    const std::optional<FileRange> range = RvaRange(sections, rva, image.size());
    if (!range)
        return std::nullopt;
    return image.subspan(static_cast<std::size_t>(range->offset), static_cast<std::size_t>(range->size));
}

// The target of the entry with this numeric id in the directory at `dir`.
std::optional<std::uint32_t> FindIdEntry(Bytes resources, std::size_t dir, std::uint32_t id)
{
    if (!Holds(resources, dir, 16))
        return std::nullopt;
    const std::size_t named = Le16(resources, dir + 12); // named entries come first
    const std::size_t ids = Le16(resources, dir + 14);
    for (std::size_t i = named; i < named + ids; ++i) {
        const std::size_t at = dir + 16 + 8 * i;
        if (!Holds(resources, at, 8))
            return std::nullopt;
        const std::uint32_t name = Le32(resources, at);
        if (!(name & highBit) && name == id)
            return Le32(resources, at + 4);
    }
    return std::nullopt;
}

std::optional<std::uint32_t> FirstEntry(Bytes resources, std::size_t dir)
{
    if (!Holds(resources, dir, 16 + 8))
        return std::nullopt;
    if (Le16(resources, dir + 12) + Le16(resources, dir + 14) == 0)
        return std::nullopt;
    return Le32(resources, dir + 16 + 4);
}

std::vector<Section> ReadSections(Bytes image, std::size_t table, std::size_t count)
{
    std::vector<Section> sections;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = table + 40 * i;
        if (!Holds(image, at, 40))
            break;
        sections.push_back({Le32(image, at + 12), Le32(image, at + 16), Le32(image, at + 20)});
    }
    return sections;
}

// ---- The VS_VERSIONINFO tree ----

constexpr std::uint16_t textType = 1;
// Real trees are four levels deep; deeper nodes are neither converted nor found.
constexpr int maxDepth = 8;

struct Node {
    std::size_t end;         // its wLength, cut to the parent's end
    std::uint16_t type;      // 1: text value, 0: binary value
    std::size_t keyBegin;
    std::size_t keyUnits;
    std::size_t valueBegin;
    std::size_t valueEnd;    // cut to the node's end
    std::size_t valueDeclaredEnd;
    bool valueWhole;         // the value as declared lies inside the bytes held
    std::size_t childrenBegin;
};

// The node at `at`: wLength, wValueLength, wType, the zero-terminated UTF-16
// key, padding to 32 bits, the value (wValueLength counts characters for
// text, bytes otherwise), padding, then the children.
std::optional<Node> ReadNode(Bytes tree, std::size_t at, std::size_t parentEnd)
{
    if (at > parentEnd || parentEnd - at < 6)
        return std::nullopt;
    const std::size_t length = Le16(tree, at);
    const std::size_t valueLength = Le16(tree, at + 2);
    if (length < 6)
        return std::nullopt;
    Node n{};
    n.type = Le16(tree, at + 4);
    const std::size_t declaredEnd = at + length;
    n.end = std::min(declaredEnd, parentEnd);
    n.keyBegin = at + 6;
    std::size_t p = n.keyBegin;
    for (;;) {
        if (n.end - p < 2)
            return std::nullopt;
        if (Le16(tree, p) == 0)
            break;
        p += 2;
    }
    n.keyUnits = (p - n.keyBegin) / 2;
    n.valueBegin = std::min(Align4(p + 2), n.end);
    n.valueDeclaredEnd = n.valueBegin + (n.type == textType ? 2 * valueLength : valueLength);
    const std::size_t declaredValueEnd = std::min(n.valueDeclaredEnd, declaredEnd);
    n.valueWhole = declaredValueEnd <= tree.size();
    n.valueEnd = std::min(declaredValueEnd, n.end);
    n.childrenBegin = Align4(n.valueEnd);
    return n;
}

// The root node of a block. Its wLength was cut to the bytes held, so its end
// no longer tells whether its value was cut too: the value must fit as declared.
std::optional<Node> ReadRoot(Bytes tree)
{
    std::optional<Node> root = ReadNode(tree, 0, tree.size());
    if (root)
        root->valueWhole = root->valueDeclaredEnd <= tree.size();
    return root;
}

// Calls f on each child in order while it returns true.
template <typename F>
void ForEachChild(Bytes tree, const Node& parent, F f)
{
    std::size_t at = parent.childrenBegin;
    while (at < parent.end) {
        const std::optional<Node> child = ReadNode(tree, at, parent.end);
        if (!child || !f(*child))
            return;
        at = Align4(child->end);
    }
}

bool KeyEquals(Bytes tree, const Node& n, std::string_view name)
{
    std::u16string key;
    for (std::size_t i = 0; i < n.keyUnits; ++i)
        key += static_cast<char16_t>(Le16(tree, n.keyBegin + 2 * i));
    const std::string text = WideToAnsi(key.data(), key.size());
    return std::ranges::equal(text, name, [](char a, char b) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
    });
}

// Cuts UTF-8 text to at most `size` bytes without splitting a character.
void CutToFit(std::string& text, std::size_t size)
{
    text.resize(Utf8CutLength(text, size));
}

void ConvertTextInPlace(std::span<std::uint8_t> tree, const Node& n)
{
    const std::size_t room = n.valueEnd - n.valueBegin;
    if (room == 0)
        return;
    std::u16string units;
    for (std::size_t p = n.valueBegin; n.valueEnd - p >= 2; p += 2) {
        const std::uint16_t unit = Le16(tree, p);
        if (unit == 0)
            break;
        units += static_cast<char16_t>(unit);
    }
    std::string text = WideToAnsi(units.data(), units.size());
    CutToFit(text, room - 1);
    std::memcpy(tree.data() + n.valueBegin, text.data(), text.size());
    tree[n.valueBegin + text.size()] = 0;
}

void ConvertTexts(std::span<std::uint8_t> tree, const Node& n, int depth)
{
    if (n.type == textType && n.valueWhole)
        ConvertTextInPlace(tree, n);
    if (depth == maxDepth)
        return;
    ForEachChild(tree, n, [&](const Node& child) {
        ConvertTexts(tree, child, depth + 1);
        return true;
    });
}

// ---- Finding the version resource ----

struct PeHeaders {
    std::uint32_t resourceRva;
    std::vector<Section> sections;
};

// Where the PE file header ends, from the DOS header; 0 when there is no DOS header.
std::uint64_t PeHeaderEnd(Bytes head)
{
    if (!Holds(head, 0, 64) || head[0] != 'M' || head[1] != 'Z')
        return 0;
    return std::uint64_t{Le32(head, 0x3C)} + 24;
}

// Where the section table ends, from the PE file header; 0 when there is none.
std::uint64_t HeadersSize(Bytes head)
{
    const std::uint64_t peEnd = PeHeaderEnd(head);
    if (peEnd == 0 || !Holds(head, peEnd - 24, 24) || Le32(head, peEnd - 24) != peSignature)
        return 0;
    return peEnd + Le16(head, peEnd - 24 + 20) + 40u * Le16(head, peEnd - 24 + 6);
}

// The resource directory's RVA and the section table, from the headers.
std::optional<PeHeaders> ReadPeHeaders(Bytes image)
{
    if (!Holds(image, 0, 64) || image[0] != 'M' || image[1] != 'Z')
        return std::nullopt;
    const std::size_t pe = Le32(image, 0x3C);
    if (!Holds(image, pe, 24) || Le32(image, pe) != peSignature)
        return std::nullopt;
    const std::size_t sectionCount = Le16(image, pe + 6);
    const std::size_t optionalSize = Le16(image, pe + 20);
    const std::size_t optional = pe + 24;
    if (!Holds(image, optional, optionalSize))
        return std::nullopt;

    std::size_t countAt = 0;
    std::size_t directories = 0;
    switch (Le16(image, optional)) {
    case pe32Magic: countAt = 92, directories = 96; break;
    case pe32PlusMagic: countAt = 108, directories = 112; break;
    default: return std::nullopt;
    }
    if (optionalSize < directories + 8 * (resourceDirectoryIndex + 1)
        || Le32(image, optional + countAt) <= resourceDirectoryIndex)
        return std::nullopt;
    const std::uint32_t resourceRva = Le32(image, optional + directories + 8 * resourceDirectoryIndex);
    if (resourceRva == 0)
        return std::nullopt;
    return PeHeaders{resourceRva, ReadSections(image, optional + optionalSize, sectionCount)};
}

struct ResourceEntry {
    std::uint32_t rva;
    std::uint32_t size;
};

// Where the version resource lies, from the resource directory.
std::optional<ResourceEntry> FindVersionEntry(Bytes resources)
{
    // Type, then name, then language; offsets count from the resource directory.
    const std::optional<std::uint32_t> names = FindIdEntry(resources, 0, rtVersion);
    if (!names || !(*names & highBit))
        return std::nullopt;
    const std::optional<std::uint32_t> languages = FirstEntry(resources, *names & ~highBit);
    if (!languages || !(*languages & highBit))
        return std::nullopt;
    const std::optional<std::uint32_t> entry = FirstEntry(resources, *languages & ~highBit);
    if (!entry || (*entry & highBit) || !Holds(resources, *entry, 16))
        return std::nullopt;
    return ResourceEntry{Le32(resources, *entry), Le32(resources, *entry + 4)};
}

} // namespace

std::span<const std::uint8_t> FindVersionResource(std::span<const std::uint8_t> image)
{
    const std::optional<PeHeaders> headers = ReadPeHeaders(image);
    if (!headers)
        return {};
    const std::optional<Bytes> resources = MapRva(image, headers->sections, headers->resourceRva);
    if (!resources)
        return {};
    const std::optional<ResourceEntry> entry = FindVersionEntry(*resources);
    if (!entry)
        return {};
    const std::optional<Bytes> data = MapRva(image, headers->sections, entry->rva);
    if (!data)
        return {};
    return data->first(std::min<std::size_t>(entry->size, data->size()));
}

bool MakeBlock(std::span<const std::uint8_t> resource, std::span<std::uint8_t> block)
{
    const std::size_t held = std::min(resource.size(), block.size());
    if (held < minBlockSize)
        return false;
    std::copy_n(resource.begin(), held, block.begin());
    // The root's wLength is the only bound a query has: never more than is held.
    const std::size_t rootLength = std::min<std::size_t>(Le16(resource, 0), held);
    block[0] = static_cast<std::uint8_t>(rootLength);
    block[1] = static_cast<std::uint8_t>(rootLength >> 8);
    const std::span<std::uint8_t> tree = block.first(rootLength);
    if (const std::optional<Node> root = ReadRoot(tree))
        ConvertTexts(tree, *root, 0);
    return true;
}

namespace {

using Resource = std::vector<std::uint8_t>;
constexpr std::size_t maxNodeLength = 0xFFFF;
constexpr std::size_t maxTextUnits = 1024; // a text value, without its zero

void PutLe16(Resource& out, std::size_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PadTo4(Resource& out)
{
    out.resize(Align4(out.size()), 0);
}

Resource Utf16z(std::string_view text, std::size_t maxUnits)
{
    std::vector<WCHAR> units(std::min(text.size(), maxUnits) + 1);
    AnsiToWide(text, units.data(), units.size());
    Resource out;
    for (const WCHAR unit : units) {
        PutLe16(out, unit);
        if (unit == 0)
            break;
    }
    return out;
}

// wLength, wValueLength, wType, key, padding, value, padding, children.
// Children that would make it longer than maxLength are left out from the end.
Resource MakeNode(std::string_view key, std::uint16_t type, std::size_t valueLength, const Resource& value,
                  std::vector<Resource> children = {}, std::size_t maxLength = maxNodeLength)
{
    Resource head(6, 0);
    const Resource keyUnits = Utf16z(key, maxTextUnits);
    head.insert(head.end(), keyUnits.begin(), keyUnits.end());
    PadTo4(head);
    head.insert(head.end(), value.begin(), value.end());
    Resource out;
    do {
        out = head;
        for (const Resource& child : children) {
            PadTo4(out);
            out.insert(out.end(), child.begin(), child.end());
        }
        if (out.size() <= maxLength || children.empty())
            break;
        children.pop_back();
    } while (true);
    out[0] = static_cast<std::uint8_t>(out.size());
    out[1] = static_cast<std::uint8_t>(out.size() >> 8);
    out[2] = static_cast<std::uint8_t>(valueLength);
    out[3] = static_cast<std::uint8_t>(valueLength >> 8);
    out[4] = static_cast<std::uint8_t>(type);
    return out;
}

} // namespace

std::vector<std::uint8_t> BuildResource(const DriverVersionStrings& strings)
{
    std::vector<Resource> rootChildren;
    if (!strings.translations.empty()) {
        Resource pairs;
        for (const auto& [language, codePage] : strings.translations) {
            if (pairs.size() == maxTextUnits)
                break;
            PutLe16(pairs, language);
            PutLe16(pairs, codePage);
        }
        rootChildren.push_back(MakeNode("VarFileInfo", 1, 0, {}, {MakeNode("Translation", 0, pairs.size(), pairs)}));
    }
    std::vector<Resource> tables;
    for (const DriverVersionStrings::Table& table : strings.tables) {
        std::vector<Resource> values;
        for (const auto& [name, text] : table.values) {
            const Resource units = Utf16z(text, maxTextUnits);
            values.push_back(MakeNode(name, textType, units.size() / 2, units));
        }
        tables.push_back(MakeNode(table.key, 0, 0, {}, std::move(values)));
    }
    // The root's header and the translation entry keep their room.
    const std::size_t room = maxNodeLength - 64 - (rootChildren.empty() ? 0 : rootChildren[0].size());
    rootChildren.insert(rootChildren.begin(), MakeNode("StringFileInfo", 1, 0, {}, std::move(tables), room));
    return MakeNode("VS_VERSION_INFO", 0, 0, {}, std::move(rootChildren));
}

namespace {

// The tree a block holds: its root node, as long as its wLength says.
Bytes HeldTree(const void* block)
{
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    return Bytes(bytes, Le16(Bytes(bytes, 2), 0));
}

std::optional<Node> FindNode(Bytes tree, std::string_view path)
{
    std::optional<Node> node = ReadRoot(tree);
    int depth = 0;
    while (node && !path.empty()) {
        const std::size_t slash = path.find('\\');
        const std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (name.empty())
            continue;
        if (++depth > maxDepth)
            return std::nullopt;
        std::optional<Node> found;
        ForEachChild(tree, *node, [&](const Node& child) {
            if (KeyEquals(tree, child, name))
                found = child;
            return !found;
        });
        node = found;
    }
    return node;
}

} // namespace

std::vector<std::uint8_t> ReadVersionResource(std::uint64_t fileSize, const RangeReader& read)
{
    // The DOS header says where the PE header is, and the PE header how long
    // the headers are up to the end of the section table.
    std::vector<std::uint8_t> head = read(0, 64);
    const std::uint64_t peEnd = PeHeaderEnd(head);
    if (peEnd == 0 || peEnd > fileSize)
        return {};
    head = read(0, std::max<std::uint64_t>(peEnd, 64));
    head = read(0, std::min(HeadersSize(head), fileSize));
    const std::optional<PeHeaders> headers = ReadPeHeaders(head);
    if (!headers)
        return {};
    const std::optional<FileRange> resourcesAt = RvaRange(headers->sections, headers->resourceRva, fileSize);
    if (!resourcesAt)
        return {};
    const std::optional<ResourceEntry> entry = FindVersionEntry(read(resourcesAt->offset, resourcesAt->size));
    if (!entry)
        return {};
    const std::optional<FileRange> dataAt = RvaRange(headers->sections, entry->rva, fileSize);
    if (!dataAt)
        return {};
    return read(dataAt->offset, std::min<std::uint64_t>(entry->size, dataAt->size));
}

bool QueryValue(const void* block, std::string_view subBlock, void** value, UINT* length)
{
    const Bytes tree = HeldTree(block);
    const std::optional<Node> node = FindNode(tree, subBlock);
    if (!node || !node->valueWhole)
        return false;

    auto* valueBytes = const_cast<std::uint8_t*>(tree.data() + node->valueBegin);
    const std::size_t room = node->valueEnd - node->valueBegin;
    UINT count = static_cast<UINT>(room);
    if (node->type == textType) {
        // A text value with no room at all still reads as the empty text.
        static char emptyText[1] = "";
        if (room == 0) {
            valueBytes = reinterpret_cast<std::uint8_t*>(emptyText);
            count = 1;
        } else {
            const void* zero = std::memchr(valueBytes, 0, room);
            if (!zero)
                return false;
            count = static_cast<UINT>(static_cast<const std::uint8_t*>(zero) - valueBytes + 1);
        }
    }
    *value = valueBytes;
    if (length)
        *length = count;
    return true;
}

} // namespace versioninfo
