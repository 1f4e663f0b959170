#pragma once
// What a process's codec managers have, as records: every video compressor
// (ICInfo by index), its driver file (found or not, and its version
// information), every audio driver with its details, format tags and the
// formats each tag lists. The 32-bit companion writes it once to its standard
// output; the 64-bit programs parse it and answer the 32-bit programs' codec
// questions from it (driver_inventory_backend.h). The bytes come from another
// process, so the parser trusts nothing: sizes and counts are capped, every
// field is checked, and anything else is refused with the reason.

#include "windows_types.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct DriverInventory {
    struct DriverFile {
        std::string name; // as ICInfo's szDriver names it
        bool found = false; // where the platform loads drivers from
        // From the file's version information in the system directory; absent
        // when the file has none, or not that value.
        std::optional<std::string> description, version, company;
        bool operator==(const DriverFile&) const = default;
    };
    struct Compressor { // ICINFO
        DWORD type = 0, handler = 0, flags = 0, version = 0, versionIcm = 0;
        std::string name, description, driver; // UTF-8 here, UTF-16 in the record
        bool operator==(const Compressor&) const = default;
    };
    struct Format { // a format a tag lists: WAVEFORMATEX without cbSize, and its text
        WORD channels = 0;
        DWORD samplesPerSec = 0, avgBytesPerSec = 0;
        WORD blockAlign = 0, bitsPerSample = 0;
        DWORD support = 0;
        std::string text;
        bool operator==(const Format&) const = default;
    };
    struct FormatTag { // ACMFORMATTAGDETAILSA; its index is its place in the driver's list
        DWORD tag = 0, formatSize = 0, support = 0, standardFormats = 0;
        std::string name;
        std::vector<Format> formats;
        bool operator==(const FormatTag&) const = default;
    };
    struct AudioDriver { // ACMDRIVERDETAILSA, and the support acmDriverEnum gave
        DWORD enumSupport = 0;
        FOURCC type = 0, component = 0;
        WORD manufacturer = 0, product = 0;
        DWORD acmVersion = 0, driverVersion = 0, support = 0, formatTagCount = 0, filterTagCount = 0;
        std::string shortName, longName, copyright, licensing, features;
        std::vector<FormatTag> tags;
        bool operator==(const AudioDriver&) const = default;
    };

    std::string systemDirectory; // where the driver files are read from
    std::vector<DriverFile> files;
    std::vector<Compressor> compressors;
    std::vector<AudioDriver> audioDrivers;
    bool operator==(const DriverInventory&) const = default;
};

// The caps the writer keeps to and the parser refuses beyond.
inline constexpr std::size_t maxDriverInventoryBytes = 4 << 20;
inline constexpr std::size_t maxInventoryCompressors = 1024;
inline constexpr std::size_t maxInventoryAudioDrivers = 128;
inline constexpr std::size_t maxInventoryTagsPerDriver = 128;
inline constexpr std::size_t maxInventoryFormatsPerTag = 4096;
inline constexpr std::size_t maxInventoryFormats = 16384;

// The bytes of the inventory: a line per record, tab-separated, texts
// escaped. Records beyond the caps (and past the size cap) are left out,
// texts are cut to what their record holds.
std::string SerializeDriverInventory(const DriverInventory& inventory);

struct ParsedDriverInventory {
    std::optional<DriverInventory> inventory;
    std::string error; // why there is none: "line 3 is not a record", ...
};
// The inventory those bytes hold, whole, or why they hold none.
ParsedDriverInventory ParseDriverInventory(std::string_view bytes);

