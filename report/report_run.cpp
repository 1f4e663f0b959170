#include "report_run.h"

#include "avi_info.h"
#include "avi_reader.h"
#include "collation.h"
#include "directory_scan.h"
#include "file_read.h"
#include "file_report.h"
#include "message_box.h"
#include "read_ahead.h"
#include "paths.h"
#include "report_progress.h"
#include "report_text.h"
#include "stream_analysis.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view incompleteSuffix = " is incomplete (too small)";
constexpr std::size_t outputChunk = 64 * 1024;

// A file to report on, with what its directory listing said it was.
struct ListedPath {
    std::string path;
    ListedAs listed = ListedAs::Unknown;
};

// Every file the paths name, in the file list's order. A path that is no
// directory is taken as a file, as the window takes a typed name. Counts the
// directories that cannot be scanned in unlisted: a named one would otherwise
// give an empty report, which reads as a directory without AVI files, and a
// subdirectory would lose its files without a word.
std::vector<ListedPath> CollectPaths(const ReportOptions& options, ProgressLine& progress, int& unlisted)
{
    std::vector<std::string> paths;
    std::vector<ListedAs> listed;
    for (const std::string& given : options.paths) {
        if (!given.empty() && IsDirectoryPath(given.c_str())) {
            const std::string dir = WithTrailingSeparator(given);
            ScanDirectoryWith(
                dir, options.recursive,
                [&](const std::string& path, ListedAs kind) {
                    paths.push_back(path);
                    listed.push_back(kind);
                    progress.Update(paths.size(), 0, path);
                },
                [&](const std::string& failed, int reason) {
                    ++unlisted;
                    progress.Clear();
                    const std::string shown = failed == dir ? given : failed.substr(0, failed.size() - 1);
                    std::fprintf(stderr, "kinotell-report: cannot list %s: %s\n", TerminalSafe(shown).c_str(),
                                 FileReadErrorText(reason));
                });
        } else {
            paths.push_back(given);
            listed.push_back(ListedAs::Unknown);
        }
    }
    // Copied, not moved: the paths then lie in memory in the order they are
    // read, and reading each path no longer waits for its own cache miss.
    std::vector<ListedPath> sorted;
    sorted.reserve(paths.size());
    for (const std::size_t i : CollationOrder(paths))
        sorted.push_back({paths[i], listed[i]});
    return sorted;
}

// Binds the message boxes to standard error for as long as it lives, and
// notes the completeness warning of the file being analysed.
class StderrMessages {
public:
    explicit StderrMessages(ProgressLine& progress)
        : previous_(SetMessageBoxHandler([this, &progress](const MessageBoxRequest& request) {
              progress.Clear();
              std::fprintf(stderr, "%s\n", TerminalSafe(request.text).c_str());
              if (request.text.ends_with(incompleteSuffix))
                  incompleteRaised = true;
          }))
    {
    }
    ~StderrMessages() { SetMessageBoxHandler(std::move(previous_)); }
    StderrMessages(const StderrMessages&) = delete;
    StderrMessages& operator=(const StderrMessages&) = delete;

    bool incompleteRaised = false;

private:
    MessageBoxHandler previous_;
};

// Analyses the file from the start read of it.
void Analyse(FileReport& report, StderrMessages& messages, const FileStart& file, std::span<const std::uint8_t> bytes)
{
    messages.incompleteRaised = false;
    // Each row's reason is its own file's, whatever failed before it.
    lastErrorText[0] = '\0';
    currentInfo = &report.info;
    report.result = AnalyseAviFileFrom(report.path.c_str(), file, bytes);
    report.reason = report.result == 0 ? std::string() : std::string(lastErrorText, strnlen(lastErrorText, sizeof lastErrorText));
    report.systemReason = lastOpenError == fileReadOk ? std::string() : FileReadErrorText(lastOpenError);
    report.incomplete = messages.incompleteRaised;
}

// Keeps the first write error: the analyses that follow may change errno.
// A terminal gets no control character from a file or its name; a file or a
// pipe gets the exact bytes.
// Messages gathered on standard error go first: a file that takes both
// streams gets them where it got them when they were written at once.
void WriteOut(std::string& text, bool toTerminal, int& writeError)
{
    std::fflush(stderr);
    if (toTerminal)
        text = TerminalSafeLines(text);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && writeError == 0)
        writeError = errno;
    text.clear();
}

// Standard error, when no one reads it as it comes, gathers the messages
// and writes them in blocks with the report's own (see WriteOut): one write
// per failing file costs more than the file's analysis.
void GatherMessages()
{
    static char buffer[16 * 1024];
    if (isatty(STDERR_FILENO) != 1)
        std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
}

} // namespace

int RunFileReport(const ReportOptions& options)
{
    GatherMessages();
    ProgressLine progress(stderr);
    StderrMessages messages(progress);
    int failures = 0;
    const std::vector<ListedPath> paths = CollectPaths(options, progress, failures);
    const bool stdoutIsTerminal = isatty(STDOUT_FILENO) == 1;

    TableLayout layout{.pathWidth = DisplayWidth("Path"), .verbose = options.verbose};
    if (options.format == OutputFormat::Table)
        for (const ListedPath& file : paths)
            layout.pathWidth = std::max(layout.pathWidth, DisplayWidth(file.path));

    std::string out;
    out.reserve(outputChunk + 4096);
    switch (options.format) {
    case OutputFormat::Table: AppendTableHeader(out, layout); break;
    case OutputFormat::Csv: AppendCsvHeader(out); break;
    case OutputFormat::Json: out += '['; break;
    }

    // Reader threads fetch the files' first bytes ahead, at most `window`
    // files in flight; the analysis and the output stay here, in row order.
    // From the page cache one reader and this thread share the reads: the
    // analysis of one file overlaps the read of the next.
    std::optional<ReadAhead> ahead;
    const std::size_t window = static_cast<std::size_t>(options.jobs) * 4;
    std::size_t pushed = 0;
    if (options.jobs > 1 && paths.size() > 1)
        ahead.emplace(static_cast<std::size_t>(options.jobs), window, ReadAhead::Readers::OneAtFirst);

    int writeError = 0;
    FileReport report;
    std::vector<std::uint8_t> buffer(readAheadBytes);
    FileStartReader reader;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        report.path = paths[i].path;
        std::optional<FileRead> read;
        if (ahead) {
            // Refilled by halves: readers busy with a batch need no waking.
            if (pushed < i + window / 2)
                for (; pushed < paths.size() && pushed < i + window; ++pushed)
                    ahead->Push(paths[pushed].path, paths[pushed].listed);
            if (pushed == paths.size())
                ahead->Close();
            read = ahead->TakeNext();
        }
        if (read) {
            Analyse(report, messages, read->file, read->bytes());
        } else {
            const FileStart file = reader.Read(report.path, paths[i].listed, buffer.data(), buffer.size());
            Analyse(report, messages, file, std::span<const std::uint8_t>(buffer.data(), file.n));
        }
        if (report.result != 0) {
            ++failures;
            progress.Clear();
            const std::string why = report.systemReason.empty() ? std::string() : " (" + report.systemReason + ")";
            std::fprintf(stderr, "Opening error %d for %s : %s%s\n", report.result, TerminalSafe(report.path).c_str(),
                         TerminalSafe(report.reason).c_str(), why.c_str());
        }
        switch (options.format) {
        case OutputFormat::Table: AppendTableRow(out, report, layout); break;
        case OutputFormat::Csv: AppendCsvRow(out, report); break;
        case OutputFormat::Json:
            out += i == 0 ? "\n" : ",\n";
            AppendJsonObject(out, report);
            break;
        }
        if (stdoutIsTerminal || out.size() >= outputChunk) {
            progress.Clear();
            WriteOut(out, stdoutIsTerminal, writeError);
        }
        progress.Update(i + 1, paths.size(), report.path);
    }
    currentInfo = nullptr; // the record goes with this function
    if (options.format == OutputFormat::Json)
        out += "\n]\n";
    progress.Clear();
    WriteOut(out, stdoutIsTerminal, writeError);
    if (std::fflush(stdout) != 0 && writeError == 0)
        writeError = errno;
    if (writeError != 0) {
        std::fprintf(stderr, "kinotell-report: cannot write the report: %s\n", std::strerror(writeError));
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
