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
#include "missing_codec_packages.h"
#include "read_ahead.h"
#include "paths.h"
#include "report_progress.h"
#include "report_text.h"
#include "standard_output.h"
#include "stream_analysis.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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
                    PrintText(stderr, "kinotell-report: cannot list %s: %s\n", TerminalSafe(shown).c_str(),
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
        WriteText(stderr, TerminalSafe(text) + "\n");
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

// Which codec views could not be asked (on Linux: whether the codec
// libraries could be loaded), asked once they are needed: a codec no other
// view has is then neither installed nor not, and the run fails. Each is
// said once.
class CodecLibraries {
public:
    explicit CodecLibraries(StderrMessages& messages) : messages_(messages) {}
    DWORD Unknown()
    {
        if (!asked_) {
            asked_ = true;
            const std::vector<std::string> errors = CodecViewLoadErrors();
            const std::vector<CodecViewName> names = CodecViewNames();
            for (std::size_t i = 0; i < errors.size() && i < 32; ++i) {
                if (errors[i].empty())
                    continue;
                unknown_ |= DWORD{1} << i;
                if (names.size() < 2)
                    messages_.Show("kinotell-report: cannot load the codec libraries, what is installed is unknown: "
                                   + errors[i]);
                else
                    messages_.Show("kinotell-report: cannot ask the codecs of " + names[i].programs
                                   + ", what they have installed is unknown: " + errors[i]);
            }
        }
        return unknown_;
    }
    // Known not to be loaded: asked, and failed.
    bool Failed() const { return asked_ && unknown_ != 0; }

private:
    StderrMessages& messages_;
    bool asked_ = false;
    DWORD unknown_ = 0;
};

// Asks the codec questions, then shows the row's messages.
// namePackages: the output names the packages that would add a missing
// codec.
const FileReport& Finish(PreparedRow& row, StderrMessages& messages, CodecLibraries& codecs,
                         const ReportViews& views, bool namePackages)
{
    FileReport& report = row.report;
    report.viewsUnknown = codecs.Unknown();
    report.views = &views;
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
    MissingCodecPackages packages;
    if (namePackages)
        packages = PackagesAddingMissingCodecs(report.info, report.viewsUnknown == 0);
    report.videoPackages = std::move(packages.video);
    report.audioPackages = std::move(packages.audio);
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
    if (!WriteText(stdout, text) && writeError == 0)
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

// The table's path column is as wide as its widest path.
TableLayout LayoutFor(const ReportOptions& options, const std::vector<ListedPath>& paths)
{
    TableLayout layout{.pathWidth = DisplayWidth("Path"), .verbose = options.verbose};
    if (options.format == OutputFormat::Table)
        for (const ListedPath& file : paths)
            layout.pathWidth = std::max(layout.pathWidth, DisplayWidth(file.path));
    return layout;
}

// The files' rows, prepared in the list's order. Nothing can be analysed
// while the codec libraries load: the first files are read and their
// headers parsed meanwhile, up to a bound. Then reader threads fetch the
// files' first bytes ahead, at most `window` files in flight; the analysis
// and the output stay on the caller's thread, in row order. From the page
// cache one reader and that thread share the reads: the analysis of one
// file overlaps the read of the next. There are no more readers than half
// the free descriptors hold: a reader that ran out would wait for the
// others.
class RowSource {
public:
    RowSource(const std::vector<ListedPath>& paths, StderrMessages& messages, int jobs)
        : paths_(paths), messages_(messages), buffer_(readAheadBytes)
    {
        ReadWhileCodecsLoad();
        StartReaders(jobs);
    }

    // The row of paths[i], asked in order.
    PreparedRow& Next(std::size_t i)
    {
        if (i < early_.size())
            return early_[i];
        std::optional<FileRead> read = TakeAhead(i);
        if (read) {
            Prepare(now_, messages_, paths_[i].path, read->file, read->bytes());
            readDone_ = std::move(read->buffer);
        } else {
            ReadAndPrepare(now_, paths_[i]);
        }
        return now_;
    }

private:
    void ReadAndPrepare(PreparedRow& row, const ListedPath& file)
    {
        const FileStart start = reader_.Read(file.path, file.listed, buffer_.data(), buffer_.size());
        Prepare(row, messages_, file.path, start, std::span<const std::uint8_t>(buffer_.data(), start.n));
    }

    void ReadWhileCodecsLoad()
    {
        while (early_.size() < std::min(paths_.size(), maxEarlyRows) && CodecBackendLoading()) {
            const ListedPath& file = paths_[early_.size()];
            ReadAndPrepare(early_.emplace_back(), file);
        }
        reader_.Release(); // the readers below may want its directories
    }

    void StartReaders(int jobs)
    {
        pushed_ = early_.size();
        if (paths_.size() - early_.size() < 2)
            return; // one file left at most: read at its turn, no descriptors counted
        const ReaderBudget budget = ReadersForFreeDescriptors(static_cast<std::size_t>(jobs));
        window_ = budget.readers * 4;
        if (budget.readers > 1)
            ahead_.emplace(budget.readers, window_, ReadAhead::Readers::OneAtFirst, budget.heldDirectories);
    }

    // The read of paths[i] from the reader threads; none without them.
    std::optional<FileRead> TakeAhead(std::size_t i)
    {
        if (!ahead_)
            return std::nullopt;
        // Refilled by halves: readers busy with a batch need no waking.
        if (pushed_ < i + window_ / 2) {
            const std::size_t count = std::min(paths_.size(), i + window_) - pushed_;
            ahead_->PushAll(
                count, [&](std::size_t k) -> const std::string& { return paths_[pushed_ + k].path; },
                [&](std::size_t k) { return paths_[pushed_ + k].listed; });
            pushed_ += count;
        }
        if (pushed_ == paths_.size())
            ahead_->Close();
        return ahead_->TakeNext(std::move(readDone_));
    }

    const std::vector<ListedPath>& paths_;
    StderrMessages& messages_;
    FileStartReader reader_;
    std::vector<std::uint8_t> buffer_;
    std::vector<PreparedRow> early_; // read while the codec libraries loaded
    std::optional<ReadAhead> ahead_;
    std::size_t window_ = 0;
    std::size_t pushed_ = 0;
    PreparedRow now_; // a file read at its turn
    std::unique_ptr<ReadBuffer> readDone_; // the last read's buffer, handed back with the next take
};

ReportViews ViewsOfBackend()
{
    ReportViews views;
    for (CodecViewName& view : CodecViewNames()) {
        views.names.push_back(std::move(view.name));
        views.programs.push_back(std::move(view.programs));
    }
    if (!views.Several())
        views = {};
    return views;
}

void ShowOpeningError(ProgressLine& progress, const FileReport& report)
{
    progress.Clear();
    const std::string why = report.systemReason.empty() ? std::string() : " (" + report.systemReason + ")";
    PrintText(stderr, "Opening error %d for %s : %s%s\n", report.result, TerminalSafe(report.path).c_str(),
              TerminalSafe(report.reason).c_str(), why.c_str());
}

// The report on standard output in the format asked: written in chunks, or
// row by row to a terminal.
class ReportOutput {
public:
    ReportOutput(OutputFormat format, const TableLayout& layout, const ReportViews& views)
        : format_(format), layout_(layout), toTerminal_(isatty(STDOUT_FILENO) == 1)
    {
        out_.reserve(outputChunk + 4096);
        switch (format_) {
        case OutputFormat::Table: AppendTableHeader(out_, layout_); break;
        case OutputFormat::Csv: AppendCsvHeader(out_, &views); break;
        case OutputFormat::Json: out_ += '['; break;
        }
    }

    void Add(const FileReport& report, bool first, ProgressLine& progress)
    {
        switch (format_) {
        case OutputFormat::Table: AppendTableRow(out_, report, layout_); break;
        case OutputFormat::Csv: AppendCsvRow(out_, report); break;
        case OutputFormat::Json:
            out_ += first ? "\n" : ",\n";
            AppendJsonObject(out_, report);
            break;
        }
        if (toTerminal_ || out_.size() >= outputChunk) {
            progress.Clear();
            WriteOut(out_, toTerminal_, writeError_);
        }
    }

    // Writes the rest; false, once said on standard error, when the report
    // could not be written.
    bool Close(ProgressLine& progress)
    {
        if (format_ == OutputFormat::Json)
            out_ += "\n]\n";
        progress.Clear();
        WriteOut(out_, toTerminal_, writeError_);
        if (std::fflush(stdout) != 0 && writeError_ == 0)
            writeError_ = errno;
        if (writeError_ == 0)
            return true;
        PrintText(stderr, "kinotell-report: cannot write the report: %s\n", std::strerror(writeError_));
        return false;
    }

private:
    OutputFormat format_;
    TableLayout layout_;
    bool toTerminal_;
    std::string out_;
    int writeError_ = 0;
};

} // namespace

int RunFileReport(const ReportOptions& options)
{
    GatherMessages();
    // The sorter's thread starts before the codec libraries start to load,
    // if any will: starting a thread waits while a library loads. Without
    // any it starts with the first batch of paths, never for one file.
    CollationSorter sorter(CodecBackendHasLibrariesToLoad());
    if (CodecBackend* backend = GetCodecBackend())
        backend->StartLoading();
    // Each distinct codec question of the run goes to the managers once.
    const ScopedCodecAnswers answers;
    ProgressLine progress(stderr);
    StderrMessages messages(progress);
    int failures = 0;
    const std::vector<ListedPath> paths = CollectPaths(options, sorter, progress, failures);
    const ReportViews views = ViewsOfBackend();
    ReportOutput output(options.format, LayoutFor(options, paths), views);
    RowSource rows(paths, messages, options.jobs);
    CodecLibraries codecs(messages);
    const bool namePackages =
        options.format == OutputFormat::Json || (options.format == OutputFormat::Table && options.verbose);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const FileReport& report = Finish(rows.Next(i), messages, codecs, views, namePackages);
        if (report.result != 0) {
            ++failures;
            ShowOpeningError(progress, report);
        }
        output.Add(report, i == 0, progress);
        progress.Update(i + 1, paths.size(), report.path);
    }
    currentInfo = nullptr; // the record goes with this function
    if (!output.Close(progress))
        return 1;
    return failures == 0 && !codecs.Failed() ? 0 : 1;
}
