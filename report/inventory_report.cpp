/*
 * Lists the installed video or audio codecs as table, CSV or JSON text and prints it, with an exit
 * status. FormatInventory fetches the rows, picks the column titles and hands both to one of three
 * writers, which append to a single string. The writers pair titles and cells by position, so
 * VideoColumns, AudioColumns and CellsOf must keep the same order and get the same views flag.
 * RunInventoryReport builds that text first, then reports the views that failed to load, and only
 * then writes to standard output.
 */
#include "inventory_report.h"

#include "codec_backend.h"
#include "codec_rows.h"
#include "collation.h"
#include "report_text.h"
#include "standard_output.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

// The page's columns; on a system of several codec views, "Programs" after
// the id, as the window shows it.
using Columns = std::vector<std::string_view>;

Columns VideoColumns(bool views)
{
    return views ? Columns{"Id", "Programs", "Name", "Version", "Company (Filename)"}
                 : Columns{"Id", "Name", "Version", "Company (Filename)"};
}

Columns AudioColumns(bool views)
{
    return views ? Columns{"Id", "Programs", "Name", "Version", "Company"} : Columns{"Id", "Name", "Version", "Company"};
}

// The cells refer to the row's text without copying it, so they must not outlive the row they came
// from.
Columns CellsOf(const CodecRow& row, bool views)
{
    return views ? Columns{row.id, row.programs, row.name, row.version, row.company}
                 : Columns{row.id, row.name, row.version, row.company};
}

void AppendTable(std::string& out, const Columns& columns, const std::vector<CodecRow>& rows, bool views)
{
    std::vector<std::size_t> widths(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c)
        widths[c] = DisplayWidth(columns[c]);
    for (const CodecRow& row : rows) {
        const Columns cells = CellsOf(row, views);
        for (std::size_t c = 0; c < cells.size(); ++c)
            widths[c] = std::max(widths[c], DisplayWidth(cells[c]));
    }
    const auto appendLine = [&](const Columns& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const std::string text = TerminalSafe(cells[c]);
            out += text;
            // The last column gets no padding, so no blanks are added at a line's end. In a column
            // 12 wide, a 7-wide text is followed by 12 - 7 + 2 = 7 spaces.
            if (c + 1 < cells.size())
                out.append(widths[c] - DisplayWidth(text) + 2, ' ');
        }
        out += '\n';
    };
    appendLine(columns);
    for (const CodecRow& row : rows)
        appendLine(CellsOf(row, views));
}

void AppendCsv(std::string& out, const Columns& columns, const std::vector<CodecRow>& rows, bool views)
{
    const auto appendLine = [&](const Columns& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c)
                out += ',';
            AppendCsvField(out, cells[c]);
        }
        out += "\r\n";
    };
    appendLine(columns);
    for (const CodecRow& row : rows)
        appendLine(CellsOf(row, views));
}

// The column titles serve as the object keys, so renaming a title also renames a key for whoever
// reads the JSON. An empty list still gives a valid array: "[", a line break and "]".
void AppendJson(std::string& out, const Columns& columns, const std::vector<CodecRow>& rows, bool views)
{
    out += '[';
    for (std::size_t r = 0; r < rows.size(); ++r) {
        out += r == 0 ? "\n{" : ",\n{";
        const Columns cells = CellsOf(rows[r], views);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c)
                out += ',';
            AppendJsonString(out, columns[c]);
            out += ':';
            AppendJsonString(out, cells[c]);
        }
        out += '}';
    }
    out += "\n]\n";
}

} // namespace

std::string FormatInventory(ReportKind kind, OutputFormat format)
{
    const bool video = kind == ReportKind::VideoCodecs;
    const std::vector<CodecRow> rows = video ? ListVideoCodecs(lstrcmpA) : ListAudioCodecs(lstrcmpA);
    const bool views = CodecViewNames().size() > 1;
    const Columns columns = video ? VideoColumns(views) : AudioColumns(views);
    std::string out;
    switch (format) {
    case OutputFormat::Table: AppendTable(out, columns, rows, views); break;
    case OutputFormat::Csv: AppendCsv(out, columns, rows, views); break;
    case OutputFormat::Json: AppendJson(out, columns, rows, views); break;
    }
    return out;
}

int RunInventoryReport(ReportKind kind, OutputFormat format)
{
    std::string out = FormatInventory(kind, format);
    // A view that cannot be asked is said once; the list of the others is
    // written all the same. With none left, an empty list would read as "no
    // codec installed": none is written.
    const std::vector<std::string> errors = CodecViewLoadErrors();
    const std::vector<CodecViewName> names = CodecViewNames();
    std::size_t failed = 0;
    for (std::size_t i = 0; i < errors.size(); ++i) {
        // Errors and names run in parallel by index; an empty error means there is nothing to
        // report for that view.
        if (errors[i].empty())
            continue;
        ++failed;
        if (names.size() < 2)
            PrintText(stderr, "kinotell-report: cannot list the codecs: cannot load the codec libraries: %s\n",
                      TerminalSafe(errors[i]).c_str());
        else
            PrintText(stderr, "kinotell-report: cannot list the codecs of %s: %s\n",
                      TerminalSafe(names[i].programs).c_str(), TerminalSafe(errors[i]).c_str());
    }
    // The failed > 0 test keeps an empty error list, where 0 equals 0, from counting as total
    // failure. With one of two views failed, the list is written and the status is still 1.
    if (failed == errors.size() && failed > 0)
        return 1;
    if (isatty(STDOUT_FILENO) == 1)
        out = TerminalSafeLines(out); // the version texts come from the driver files
    // Buffered output may fail only when flushed, for example on a full disk, so the flush is
    // checked as well as the write.
    if (!WriteText(stdout, out) || std::fflush(stdout) != 0) {
        std::perror("kinotell-report: cannot write the list");
        return 1;
    }
    return failed == 0 ? 0 : 1;
}
