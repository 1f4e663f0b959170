#pragma once
// The rows of the two codec pages, built from the codec managers' records:
// the cells of one row, the enumerations that decide which rows there are,
// and the whole inventories in the order the pages list them. No Qt here,
// so that a command-line tool can print exactly what the pages show.

#include "acm.h"
#include "vfw.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct CodecRow {
    CodecRow() = default;
    CodecRow(std::string id_, std::string name_, std::string version_, std::string company_)
        : id(std::move(id_)), name(std::move(name_)), version(std::move(version_)), company(std::move(company_))
    {
    }

    std::string id; // the row's caption, the "Id" column
    std::string name;
    std::string version;
    std::string company;
    // On a system of several codec views (codec_backend.h): the views that
    // list the row, bit i for view i, and the "Programs" cell that names
    // them. Empty on a system of one view, whose pages have no such column.
    DWORD views = 0;
    std::string programs;
};

// The "Programs" cell of a row listed by views, the views named in names:
// "both" (or "all") when every view lists it, else the names ("32-bit"),
// separated by ", ", a stack's views by the stack's name where all of them
// list it ("VfW" for "VfW 64-bit" and "VfW 32-bit": GroupedViewNames).
std::string ProgramsCell(DWORD views, const std::vector<std::string>& names);

// Called once per row to add; the records handed to the enumeration then
// hold the row's compressor, or its driver and tag.
using AddCodecRow = std::function<void(const std::string& id)>;

// ---- Video compressors ----

// The four bytes of the code as characters in their stored order, up to the
// first zero byte.
std::string VideoCodecId(FOURCC code);

// "Name", "Version" and "Company (Filename)" of the compressor in `info`
// (its id too), with the version information of its driver file. When the
// driver file is not where the platform would load it from, the version
// says "Driver file missing".
CodecRow BuildVideoRow(const ICINFO& info);

// Asks the compressor manager by index 0, 1, 2... into `info` until it
// answers zero, and adds a row for each compressor.
void EnumerateVideoCompressors(ICINFO& info, const AddCodecRow& addRow);

// ---- Audio format tags ----

std::string FormatTagId(DWORD tag);          // "0x%04X"
std::string DriverVersionText(DWORD version); // "%d.%d .%d": major, minor, build

CodecRow BuildAudioRow(const ACMFORMATTAGDETAILSA& tag, const ACMDRIVERDETAILSA& driver);

// The rows of one audio driver: its details into `driver`, then each format
// tag by index into `tag`. A driver that cannot be opened adds no rows; a
// failing tag query ends its rows; the PCM tag gets a row only while
// `pcmListed` is clear, and sets it.
void EnumerateDriverFormatTags(HACMDRIVERID hadid, ACMDRIVERDETAILSA& driver, ACMFORMATTAGDETAILSA& tag,
                               std::int32_t& pcmListed, const AddCodecRow& addRow);

// ---- Whole inventories ----

// The text comparison the lists sort their captions by (lstrcmpA).
using CaptionCompare = int (*)(const char*, const char*);

// Every row of each page, in the order listed: each view's in turn, a row
// of a later view that equals one of an earlier view (the same code or tag,
// name, version and driver) added to that row's views instead.
std::vector<CodecRow> VideoCodecRows();
std::vector<CodecRow> AudioCodecRows();

// Every row of each page, in the page's order: ascending by id through
// `compare`, rows with equal ids in the order they were added.
std::vector<CodecRow> ListVideoCodecs(CaptionCompare compare);
std::vector<CodecRow> ListAudioCodecs(CaptionCompare compare);
