#pragma once
// The codes of AVI files in the media types that Windows' player stacks
// register their decoders for: a subtype GUID whose last twelve bytes are
// the base GUID of FourCCs and format tags (DirectShow's FOURCCMap, Media
// Foundation's MFVideoFormat_Base and MFAudioFormat_Base) carries the code
// in its first four bytes. Pure functions over bytes.

#include "windows_types.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// A GUID as the platform lays it out in memory (Data1..Data3 little-endian).
using GuidBytes = std::array<BYTE, 16>;

struct MediaTypeGuids {
    GuidBytes major{}, subtype{};
    bool operator==(const MediaTypeGuids&) const = default;
};

enum class MediaKind { video, audio, other };

// MEDIATYPE_Video / MFMediaType_Video ('vids') and MEDIATYPE_Audio /
// MFMediaType_Audio ('auds'): the same GUIDs in both stacks.
MediaKind KindOfMajorType(const GuidBytes& major);

// The FourCC a video subtype stands for: four printable characters on the
// base GUID. Nothing for other subtypes (RGB32, NV12, a wildcard).
std::optional<FOURCC> VideoCodeOfSubtype(const GuidBytes& subtype);
// The format tag an audio subtype stands for: a 16-bit value on the base GUID.
std::optional<WORD> AudioTagOfSubtype(const GuidBytes& subtype);

// The subtype of a code: the code on the base GUID.
GuidBytes SubtypeOfCode(DWORD code);

// The input pins' media types of a DirectShow filter, read from its
// registered FilterData (version 2 of the registry's REGFILTER2 layout),
// and whether it has an output pin. Nothing when the bytes are not such a
// record (cut short, an offset outside them, too many pins or types).
struct FilterPins {
    DWORD merit = 0;
    bool hasOutput = false;
    std::vector<MediaTypeGuids> inputs;
};
std::optional<FilterPins> ParseFilterData(std::span<const BYTE> bytes);

// The FourCC a MapVideo4cc value is named after: eight hexadecimal digits,
// the first character's first ("61626364" is 'abcd').
std::optional<FOURCC> FourCCOfMappingName(std::string_view name);
