// Kinotell.exe's window against kinotell-report.exe on the same folders of
// small AVI files, under Wine (or on Windows): the window shown, "Select"
// pressed with "Scan whole directory" checked and the dialog answered
// through its seam, the platform's own codec managers asked. For each
// folder size, in interleaved rounds (a new window each round):
//
// - the scan: from the dialog's answer to the end of "Select", over an empty
//   list and again over the list of the scan before, against the report's
//   whole run over the folder (--format csv, its output to NUL);
// - the next "Select": from the click to the dialog's opening, while the
//   list of the scan before is emptied;
// - Close: from the close request to the window destroyed with its rows.
//
// Prints the median, minimum and maximum of each, and the ratio of the
// scan's median to the report's. Needs a display: run it on a Wine virtual
// desktop (README, section Windows).
//
//   bench_window_windows [--files N,...] [--runs N] [--report PATH] [--dir DIR]

#include "application.h"
#include "bench_windows_support.h"
#include "codec_backend.h"
#include "message_box.h"
#include "open_dialog.h"
#include "riff_builder.h"
#include "system_codec_backend.h"
#include "tform1.h"
#include "window_driver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace bench_windows;
using Clock = std::chrono::steady_clock;

constexpr const char* program = "bench_window_windows";

struct Options {
    std::vector<int> files = {3000, 20000};
    int runs = 3;
    std::string report; // default: the build's kinotell-report.exe
    std::string dir;    // default: a temporary folder, removed at the end
};

[[noreturn]] void Usage(int status)
{
    std::fprintf(status == 0 ? stdout : stderr,
                 "usage: bench_window_windows [--files N,...] [--runs N] [--report PATH] [--dir DIR]\n"
                 "  --files N,...  files in each folder timed (3000,20000)\n"
                 "  --runs N       timed rounds of each folder, after one untimed (3)\n"
                 "  --report PATH  the kinotell-report.exe to time beside the window\n"
                 "  --dir DIR      write the folders there and keep them (they are reused when complete)\n");
    std::exit(status);
}

Options Parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help")
            Usage(0);
        if (i + 1 >= argc)
            Usage(2);
        const char* value = argv[++i];
        if (arg == "--files") {
            options.files.clear();
            std::istringstream list(value);
            for (std::string count; std::getline(list, count, ',');)
                options.files.push_back(Positive(program, "--files", count.c_str()));
        } else if (arg == "--runs") {
            options.runs = Positive(program, "--runs", value);
        } else if (arg == "--report") {
            options.report = value;
        } else if (arg == "--dir") {
            options.dir = value;
        } else {
            Usage(2);
        }
    }
    if (options.report.empty()) // this program is bench\windows\ in the build folder
        options.report = (fs::path(argv[0]).parent_path() / ".." / ".." / "report" / "kinotell-report.exe").string();
    return options;
}

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

struct Round {
    double firstScan, nextScan, nextDialog, close;
};

// One window: a scan over an empty list, "Select" again (the dialog's
// opening and a second scan), then closed.
Round TimeWindow(TApplication& application, const fs::path& folder, int files)
{
    const std::string chosen = (folder / "film-000000.avi").string();
    Clock::time_point dialogOpened;
    const OpenDialogHandler previousDialog = SetOpenDialogHandler([&](const OpenDialogRequest&) {
        dialogOpened = Clock::now();
        return std::optional<std::string>(chosen);
    });
    auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    BringToFront(*form);
    Tick(*form->ChScanDir, true);

    Round round{};
    Click(*form->Button1);
    round.firstScan = Seconds(dialogOpened, Clock::now());
    if (form->LV->count() != files || ShownRowCount(*form->LV) != files) {
        std::fprintf(stderr, "%s: %d rows listed and %d shown, not %d\n", program, form->LV->count(),
                     ShownRowCount(*form->LV), files);
        std::exit(1);
    }
    application.processEvents();

    const Clock::time_point clicked = Clock::now();
    Click(*form->Button1);
    round.nextDialog = Seconds(clicked, dialogOpened);
    round.nextScan = Seconds(dialogOpened, Clock::now());
    application.processEvents();

    const Clock::time_point closing = Clock::now();
    PostCloseRequest(*form);
    while (form->isVisible())
        application.processEvents();
    form.reset();
    Form1 = nullptr;
    round.close = Seconds(closing, Clock::now());
    SetOpenDialogHandler(previousDialog);
    return round;
}

void Print(const char* what, const Spread& s)
{
    std::printf("  %-36s median %8.3f s  min %8.3f s  max %8.3f s\n", what, s.median, s.min, s.max);
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = Parse(argc, argv);
    static char name[] = "bench_window_windows";
    static char* applicationArgv[] = {name, nullptr};
    TApplication application(1, applicationArgv);
    const std::unique_ptr<CodecBackend> codecs = MakeSystemCodecBackend();
    SetCodecBackend(codecs.get());
    int boxes = 0;
    SetMessageBoxHandler([&](const MessageBoxRequest&) { ++boxes; });

    std::optional<riff::TempDir> temporary;
    fs::path top;
    if (options.dir.empty()) {
        temporary.emplace();
        top = temporary->path();
    } else {
        top = options.dir;
    }

    std::printf("window against %s, %d rounds after one untimed\n", options.report.c_str(), options.runs);
    for (const int files : options.files) {
        const fs::path folder = top / ("valid-" + std::to_string(files));
        WriteFolder(folder, files, true);
        const std::vector<std::string> report = {options.report, "--format", "csv", folder.string()};
        TimeWindow(application, folder, files);
        TimeRun(report);
        std::vector<double> firstScan, nextScan, nextDialog, close, reportRun;
        for (int run = 0; run < options.runs; ++run) {
            const Round round = TimeWindow(application, folder, files);
            firstScan.push_back(round.firstScan);
            nextScan.push_back(round.nextScan);
            nextDialog.push_back(round.nextDialog);
            close.push_back(round.close);
            reportRun.push_back(TimeRun(report));
        }
        const Spread reportTimes = SpreadOf(reportRun);
        const Spread scanTimes = SpreadOf(firstScan);
        std::printf("%d files:\n", files);
        Print("kinotell-report.exe, whole run", reportTimes);
        Print("window, scan into an empty list", scanTimes);
        Print("window, scan after a scan", SpreadOf(nextScan));
        Print("window, next Select to its dialog", SpreadOf(nextDialog));
        Print("window, Close", SpreadOf(close));
        std::printf("  ratio scan / report (medians): %.2f\n", scanTimes.median / reportTimes.median);
    }
    if (boxes > 0)
        std::printf("(%d message boxes answered)\n", boxes);
    return 0;
}
