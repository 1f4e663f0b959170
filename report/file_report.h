#pragma once
// What the report knows about one file, and how each output format writes it.
// A report is built, written and forgotten file by file; only paths are kept
// (and the records of the first few thousand files, read while the codec
// libraries load).

#include "avi_info.h"

#include <cstddef>
#include <string>

struct FileReport {
    std::string path;
    int result = 0;           // AnalyseAviFile's code
    std::string reason;       // lastErrorText of a failed analysis; empty on success
    std::string systemReason; // why the file could not be opened; empty when it was
    bool incomplete = false;  // the completeness warning was raised
    bool codecsUnknown = false; // the codec libraries could not be loaded: nothing is known installed or not
    AviInfo info{};
};

// Which of the two codecs are installed: "both", "video only", "audio only"
// or "neither", as the file list's icons tell it; "unknown" when the codec
// libraries could not be asked.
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

// RFC 4180 CSV: a header row, then one row per file, CRLF line ends.
void AppendCsvHeader(std::string& out);
void AppendCsvRow(std::string& out, const FileReport& report);

// One JSON object per file holding every field of the record.
void AppendJsonObject(std::string& out, const FileReport& report);
