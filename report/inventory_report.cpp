#include "inventory_report.h"

#include "codec_backend.h"
#include "codec_rows.h"
#include "collation.h"
#include "report_text.h"
#include "standard_output.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

using Columns = std::array<std::string_view, 4>;

constexpr Columns videoColumns = {"Id", "Name", "Version", "Company (Filename)"};
constexpr Columns audioColumns = {"Id", "Name", "Version", "Company"};

Columns CellsOf(const CodecRow& row)
{
    return {row.id, row.name, row.version, row.company};
}

void AppendTable(std::string& out, const Columns& columns, const std::vector<CodecRow>& rows)
{
    std::array<std::size_t, 4> widths{};
    for (std::size_t c = 0; c < columns.size(); ++c)
        widths[c] = DisplayWidth(columns[c]);
    for (const CodecRow& row : rows) {
        const Columns cells = CellsOf(row);
        for (std::size_t c = 0; c < cells.size(); ++c)
            widths[c] = std::max(widths[c], DisplayWidth(cells[c]));
    }
    const auto appendLine = [&](const Columns& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const std::string text = TerminalSafe(cells[c]);
            out += text;
            if (c + 1 < cells.size())
                out.append(widths[c] - DisplayWidth(text) + 2, ' ');
        }
        out += '\n';
    };
    appendLine(columns);
    for (const CodecRow& row : rows)
        appendLine(CellsOf(row));
}

void AppendCsv(std::string& out, const Columns& columns, const std::vector<CodecRow>& rows)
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
        appendLine(CellsOf(row));
}

void AppendJson(std::string& out, const Columns& columns, const std::vector<CodecRow>& rows)
{
    out += '[';
    for (std::size_t r = 0; r < rows.size(); ++r) {
        out += r == 0 ? "\n{" : ",\n{";
        const Columns cells = CellsOf(rows[r]);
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
    const Columns& columns = video ? videoColumns : audioColumns;
    std::string out;
    switch (format) {
    case OutputFormat::Table: AppendTable(out, columns, rows); break;
    case OutputFormat::Csv: AppendCsv(out, columns, rows); break;
    case OutputFormat::Json: AppendJson(out, columns, rows); break;
    }
    return out;
}

int RunInventoryReport(ReportKind kind, OutputFormat format)
{
    std::string out = FormatInventory(kind, format);
    if (const std::string why = CodecBackendLoadError(); !why.empty()) {
        // An empty list would read as "no codec installed".
        PrintText(stderr, "kinotell-report: cannot list the codecs: cannot load the codec libraries: %s\n",
                  TerminalSafe(why).c_str());
        return 1;
    }
    if (isatty(STDOUT_FILENO) == 1)
        out = TerminalSafeLines(out); // the version texts come from the driver files
    if (!WriteText(stdout, out) || std::fflush(stdout) != 0) {
        std::perror("kinotell-report: cannot write the list");
        return 1;
    }
    return 0;
}
