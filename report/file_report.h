#pragma once
// What the report knows about one file, and how each output format writes it.
// A report is built, written and forgotten file by file; only paths are kept
// (and the records of the first few thousand files, read while the codec
// libraries load).

#include "avi_info.h"

#include <cstddef>
#include <string>
#include <vector>

// The system's codec views when it has several (64-bit Windows: "64-bit",
// "32-bit"): their names in the fields and columns, and in the details
// lines ("32-bit programs"). With one view the report has no view fields.
struct ReportViews {
    std::vector<std::string> names;
    std::vector<std::string> programs;
    bool Several() const { return names.size() > 1; }
};

struct FileReport {
    std::string path;
    int result = 0;           // AnalyseAviFile's code
    std::string reason;       // lastErrorText of a failed analysis; empty on success
    std::string systemReason; // why the file could not be opened; empty when it was
    bool incomplete = false;  // the completeness warning was raised
    // The codec views that could not be asked, bit i for view i: a codec
    // that no other view has is neither installed nor not. (One view: bit
    // 0, the codec libraries could not be loaded, nothing is known.)
    DWORD viewsUnknown = 0;
    const ReportViews* views = nullptr; // null: one view
    AviInfo info{};
    // The packages that would add a codec no view has (filled for the
    // outputs that name them: JSON and the details lines).
    std::vector<std::string> videoPackages;
    std::vector<std::string> audioPackages;
};

// Which of the two codecs are installed: "both", "video only", "audio only"
// or "neither", as the file list's icons tell it, over every view;
// "unknown" when a codec that no view has could not be asked of some view.
const char* InstalledText(const FileReport& report);

// The readable table: one line per file, columns padded to fixed widths (the
// path column to the longest path, at most 60 columns; a longer path breaks
// the alignment of its own row), and with verbose the two details lines.
struct TableLayout {
    std::size_t pathWidth = 0;
    bool verbose = false;
};
void AppendTableHeader(std::string& out, const TableLayout& layout);
void AppendTableRow(std::string& out, const FileReport& report, const TableLayout& layout);

// RFC 4180 CSV: a header row, then one row per file, CRLF line ends. With
// several views, two more columns name the views that have each codec.
void AppendCsvHeader(std::string& out, const ReportViews* views = nullptr);
void AppendCsvRow(std::string& out, const FileReport& report);

// One JSON object per file holding every field of the record; with several
// views, videoViews and audioViews name those that have each codec. When a
// package would add either codec, videoPackages and audioPackages name them
// (an empty array for a codec none would add).
void AppendJsonObject(std::string& out, const FileReport& report);
