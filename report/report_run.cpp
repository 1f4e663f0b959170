#include "report_run.h"

#include "avi_info.h"
#include "avi_reader.h"
#include "codec_answer_cache.h"
#include "codec_backend.h"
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
// Files read ahead while the codec libraries load: some 8 MB of records.
constexpr std::size_t maxEarlyRows = 8192;

// A file to report on, with what its directory listing said it was.
struct ListedPath {
    std::string path;
    ListedFile listed;
};

// Every file the paths name, in the file list's order. A path that is no
// directory is taken as a file, as the window takes a typed name. Counts the
// directories that cannot be scanned in unlisted: a named one would otherwise
// give an empty report, which reads as a directory without AVI files, and a
// subdirectory would lose its files without a word.
std::vector<ListedPath> CollectPaths(const ReportOptions& options, CollationSorter& sorter, ProgressLine& progress,
                                     int& unlisted)
{
    std::vector<ListedFile> listed;
    for (const std::string& given : options.paths) {
        if (!given.empty() && IsDirectoryPath(given.c_str())) {
            const std::string dir = WithTrailingSeparator(given);
            ScanDirectoryWith(
                dir, options.recursive,
                [&](const std::string& path, const ListedFile& kind) {
                    sorter.Add(path);
                    listed.push_back(kind);
                    progress.Update(listed.size(), 0, path);
                },
                [&](const std::string& failed, int reason) {
                    ++unlisted;
                    progress.Clear();
                    const std::string shown = failed == dir ? given : failed.substr(0, failed.size() - 1);
                    std::fprintf(stderr, "kinotell-report: cannot list %s: %s\n", TerminalSafe(shown).c_str(),
                                 FileReadErrorText(reason));
                });
        } else {
            sorter.Add(given);
            listed.push_back(ListedFile{});
        }
    }
    // Copied, not moved: the paths then lie in memory in the order they are
    // read, and reading each path no longer waits for its own cache miss.
    std::vector<ListedPath> sorted;
    sorted.reserve(listed.size());
    for (const std::size_t i : sorter.Order())
        sorted.push_back({sorter.Text(i), listed[i]});
    return sorted;
}

// Binds the message boxes to standard error for as long as it lives. The
// messages of a file are held with its row and shown when the row is
// written, so that standard error keeps the rows' order even for files read
// ahead.
class StderrMessages {
public:
    explicit StderrMessages(ProgressLine& progress)
        : progress_(progress), previous_(SetMessageBoxHandler([this](const MessageBoxRequest& request) {
              if (held_)
                  held_->push_back(request.text);
              else
                  Show(request.text);
          }))
    {
    }
    ~StderrMessages() { SetMessageBoxHandler(std::move(previous_)); }
    StderrMessages(const StderrMessages&) = delete;
    StderrMessages& operator=(const StderrMessages&) = delete;

    // Messages raised from now on go to into; null: shown at once.
    void HoldIn(std::vector<std::string>* into) { held_ = into; }
    void Show(const std::string& text)
    {
        progress_.Clear();
        std::fprintf(stderr, "%s\n", TerminalSafe(text).c_str());
    }

private:
    ProgressLine& progress_;
    std::vector<std::string>* held_ = nullptr;
    MessageBoxHandler previous_;
};

// A file whose headers have been read, and whose codec questions wait.
struct PreparedRow {
    FileReport report;
    int headers = 0;                   // ReadAviFileHeaders' result
    std::string headersReason;         // lastErrorText after a failed read
    std::vector<std::string> messages; // raised so far, shown with the row
};

std::string LastErrorText()
{
    return std::string(lastErrorText, strnlen(lastErrorText, sizeof lastErrorText));
}

// Reads the file's headers from the start read of it.
void Prepare(PreparedRow& row, StderrMessages& messages, const std::string& path, const FileStart& file,
             std::span<const std::uint8_t> bytes)
{
    row.report.path = path;
    row.messages.clear();
    messages.HoldIn(&row.messages);
    lastErrorText[0] = '\0';
    currentInfo = &row.report.info;
    row.headers = ReadAviFileHeaders(path.c_str(), file, bytes);
    row.headersReason = row.headers == 0 ? std::string() : LastErrorText();
    row.report.systemReason = lastOpenError == fileReadOk ? std::string() : FileReadErrorText(lastOpenError);
    messages.HoldIn(nullptr);
}

// Whether the codec libraries could be loaded, asked once they are needed:
// without them no row can tell what is installed, and the run fails.
class CodecLibraries {
public:
    explicit CodecLibraries(StderrMessages& messages) : messages_(messages) {}
    bool Unknown()
    {
        if (!asked_) {
            asked_ = true;
            const std::string why = CodecBackendLoadError();
            unknown_ = !why.empty();
            if (unknown_)
                messages_.Show("kinotell-report: cannot load the codec libraries, what is installed is unknown: " + why);
        }
        return unknown_;
    }
    // Known not to be loaded: asked, and failed.
    bool Failed() const { return asked_ && unknown_; }

private:
    StderrMessages& messages_;
    bool asked_ = false;
    bool unknown_ = false;
};

// Asks the codec questions, then shows the row's messages.
const FileReport& Finish(PreparedRow& row, StderrMessages& messages, CodecLibraries& codecs)
{
    FileReport& report = row.report;
    report.codecsUnknown = codecs.Unknown();
    messages.HoldIn(&row.messages);
    // Each row's reason is its own file's, whatever failed before it.
    lastErrorText[0] = '\0';
    currentInfo = &report.info;
    report.result = AnalyseAviStreams(row.headers);
    messages.HoldIn(nullptr);
    if (report.result == 0)
        report.reason.clear();
    else
        report.reason = row.headers != 0 ? row.headersReason : LastErrorText();
    report.incomplete = false;
    for (const std::string& text : row.messages) {
        messages.Show(text);
        report.incomplete = report.incomplete || text.ends_with(incompleteSuffix);
    }
    return report;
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
    // The sorter's thread starts before the codec libraries start to load:
    // starting a thread waits while a library loads.
    CollationSorter sorter;
    if (CodecBackend* backend = GetCodecBackend())
        backend->StartLoading();
    // Each distinct codec question of the run goes to the managers once.
    const ScopedCodecAnswers answers;
    ProgressLine progress(stderr);
    StderrMessages messages(progress);
    int failures = 0;
    const std::vector<ListedPath> paths = CollectPaths(options, sorter, progress, failures);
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

    // Nothing can be analysed while the codec libraries load: the first
    // files are read and their headers parsed meanwhile, up to a bound.
    FileStartReader reader;
    std::vector<std::uint8_t> buffer(readAheadBytes);
    const auto readAndPrepare = [&](PreparedRow& row, const ListedPath& file) {
        const FileStart start = reader.Read(file.path, file.listed, buffer.data(), buffer.size());
        Prepare(row, messages, file.path, start, std::span<const std::uint8_t>(buffer.data(), start.n));
    };
    std::vector<PreparedRow> early;
    while (early.size() < std::min(paths.size(), maxEarlyRows) && CodecBackendLoading()) {
        const ListedPath& file = paths[early.size()];
        readAndPrepare(early.emplace_back(), file);
    }
    reader.Release(); // the readers below may want its directories

    // Reader threads fetch the files' first bytes ahead, at most `window`
    // files in flight; the analysis and the output stay here, in row order.
    // From the page cache one reader and this thread share the reads: the
    // analysis of one file overlaps the read of the next. There are no more
    // readers than half the free descriptors hold: a reader that ran out
    // would wait for the others.
    std::optional<ReadAhead> ahead;
    const ReaderBudget budget = ReadersForFreeDescriptors(static_cast<std::size_t>(options.jobs));
    const std::size_t window = budget.readers * 4;
    std::size_t pushed = early.size();
    if (budget.readers > 1 && paths.size() - early.size() > 1)
        ahead.emplace(budget.readers, window, ReadAhead::Readers::OneAtFirst, budget.heldDirectories);

    int writeError = 0;
    CodecLibraries codecs(messages);
    PreparedRow now; // a file read at its turn
    std::unique_ptr<ReadBuffer> readDone; // the last read's buffer, handed back with the next take
    for (std::size_t i = 0; i < paths.size(); ++i) {
        PreparedRow& row = i < early.size() ? early[i] : now;
        if (i >= early.size()) {
            std::optional<FileRead> read;
            if (ahead) {
                // Refilled by halves: readers busy with a batch need no waking.
                if (pushed < i + window / 2) {
                    const std::size_t count = std::min(paths.size(), i + window) - pushed;
                    ahead->PushAll(
                        count, [&](std::size_t k) -> const std::string& { return paths[pushed + k].path; },
                        [&](std::size_t k) { return paths[pushed + k].listed; });
                    pushed += count;
                }
                if (pushed == paths.size())
                    ahead->Close();
                read = ahead->TakeNext(std::move(readDone));
            }
            if (read) {
                Prepare(row, messages, paths[i].path, read->file, read->bytes());
                readDone = std::move(read->buffer);
            } else {
                readAndPrepare(row, paths[i]);
            }
        }
        const FileReport& report = Finish(row, messages, codecs);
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
    return failures == 0 && !codecs.Failed() ? 0 : 1;
}
