/*
 * Reads AVI codes out of GUIDs, registry bytes and value names, and builds a GUID from a code. The
 * functions work on their arguments alone, and the parsing ones return nothing rather than a
 * partial result when the input does not fit. ParseFilterData walks a record with one running
 * offset and yields pairs of GUIDs; the functions on major types and subtypes can then turn such a
 * pair into a FourCC or a format tag.
 */
#include "media_types.h"

#include <algorithm>

namespace {

constexpr std::array<BYTE, 12> baseTail = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

constexpr DWORD filterDataVersion = 2;
constexpr DWORD pinIsOutput = 0x8; // REG_PINFLAG_B_OUTPUT
constexpr std::size_t filterHeaderSize = 16;
constexpr std::size_t pinHeaderSize = 24;
constexpr std::size_t typeSize = 16;
// Far beyond any filter; they bound the work a damaged record can ask for.
constexpr DWORD maxPins = 256;
constexpr DWORD maxTypesPerPin = 1024;

// The caller must have checked that four bytes are there. They are put together one by one, so the
// position needs no alignment.
DWORD Le32(std::span<const BYTE> bytes, std::size_t at)
{
    return DWORD{bytes[at]} | DWORD{bytes[at + 1]} << 8 | DWORD{bytes[at + 2]} << 16 | DWORD{bytes[at + 3]} << 24;
}

bool OnBase(const GuidBytes& guid)
{
    return std::equal(baseTail.begin(), baseTail.end(), guid.begin() + 4);
}

DWORD Data1(const GuidBytes& guid)
{
    return DWORD{guid[0]} | DWORD{guid[1]} << 8 | DWORD{guid[2]} << 16 | DWORD{guid[3]} << 24;
}

bool IsPrintableCode(FOURCC code)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const unsigned c = (code >> shift) & 0xFF;
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

// The GUID at offset, when all its bytes are there.
std::optional<GuidBytes> GuidAt(std::span<const BYTE> bytes, DWORD offset)
{
    // The subtraction comes after the first test and cannot wrap; as a 32-bit sum, 0xFFFFFFF8 + 16
    // would come out as 8 and pass.
    if (offset > bytes.size() || bytes.size() - offset < 16)
        return std::nullopt;
    GuidBytes guid;
    std::copy_n(bytes.begin() + offset, 16, guid.begin());
    return guid;
}

} // namespace

MediaKind KindOfMajorType(const GuidBytes& major)
{
    if (!OnBase(major))
        return MediaKind::other;
    if (Data1(major) == mmioFOURCC('v', 'i', 'd', 's'))
        return MediaKind::video;
    if (Data1(major) == mmioFOURCC('a', 'u', 'd', 's'))
        return MediaKind::audio;
    return MediaKind::other;
}

std::optional<FOURCC> VideoCodeOfSubtype(const GuidBytes& subtype)
{
    if (!OnBase(subtype) || !IsPrintableCode(Data1(subtype)))
        return std::nullopt;
    return Data1(subtype);
}

std::optional<WORD> AudioTagOfSubtype(const GuidBytes& subtype)
{
    // A FourCC such as 'H264' is above 0xFFFF and so is no tag; 0 is refused as well.
    if (!OnBase(subtype) || Data1(subtype) == 0 || Data1(subtype) > 0xFFFF)
        return std::nullopt;
    return static_cast<WORD>(Data1(subtype));
}

GuidBytes SubtypeOfCode(DWORD code)
{
    GuidBytes guid{};
    for (int i = 0; i < 4; ++i)
        guid[i] = static_cast<BYTE>(code >> (8 * i));
    std::copy(baseTail.begin(), baseTail.end(), guid.begin() + 4);
    return guid;
}

std::optional<FilterPins> ParseFilterData(std::span<const BYTE> bytes)
{
    if (bytes.size() < filterHeaderSize || Le32(bytes, 0) != filterDataVersion)
        return std::nullopt;
    FilterPins filter;
    filter.merit = Le32(bytes, 4);
    const DWORD pins = Le32(bytes, 8);
    if (pins > maxPins)
        return std::nullopt;
    std::size_t at = filterHeaderSize;
    for (DWORD pin = 0; pin < pins; ++pin) {
        // at never passes bytes.size() at this point, so the subtraction cannot wrap; the steps
        // below check before or right after they move at, to keep that true.
        if (bytes.size() - at < pinHeaderSize)
            return std::nullopt;
        const bool output = (Le32(bytes, at + 4) & pinIsOutput) != 0;
        const DWORD types = Le32(bytes, at + 12);
        const DWORD mediums = Le32(bytes, at + 16);
        const bool category = Le32(bytes, at + 20) != 0;
        at += pinHeaderSize + (category ? 4 : 0);
        if (types > maxTypesPerPin || mediums > maxTypesPerPin || at > bytes.size())
            return std::nullopt;
        filter.hasOutput = filter.hasOutput || output;
        for (DWORD type = 0; type < types; ++type, at += typeSize) {
            if (bytes.size() - at < typeSize)
                return std::nullopt;
            // Types hold offsets from the start of the record, not GUIDs, so several types may
            // share one.
            const std::optional<GuidBytes> major = GuidAt(bytes, Le32(bytes, at + 8));
            const std::optional<GuidBytes> subtype = GuidAt(bytes, Le32(bytes, at + 12));
            if (!major || !subtype)
                return std::nullopt;
            // The types of output pins are checked as strictly but not kept.
            if (!output)
                filter.inputs.push_back({*major, *subtype});
        }
        // Each medium takes 4 bytes: with 10 bytes left, 2 fit and 3 are refused.
        if ((bytes.size() - at) / 4 < mediums)
            return std::nullopt;
        at += 4 * std::size_t{mediums};
    }
    return filter;
}

std::optional<FOURCC> FourCCOfMappingName(std::string_view name)
{
    if (name.size() != 8)
        return std::nullopt;
    FOURCC code = 0;
    // In "61626364", '6' is shifted by 4 and '1' by 0, giving 0x61 in the lowest byte; the whole
    // name gives 0x64636261.
    for (std::size_t i = 0; i < 8; ++i) {
        const char c = name[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        // The first two digits are the first character, the lowest byte.
        code |= FOURCC{digit} << (8 * (i / 2) + (i % 2 == 0 ? 4 : 0));
    }
    return code;
}
