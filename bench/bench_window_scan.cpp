// A directory scan into the real window, against the analysis alone.
// It runs offscreen unless QT_QPA_PLATFORM names a platform; see usageText
// for the options.

#include "avi_info.h"
#include "bench_support.h"
#include "directory_scan.h"
#include "codec_views_backend.h"
#include "ffmpeg_codec_backend.h"
#include "gstreamer_inventory.h"
#include "gstreamer_registry.h"
#include "message_box.h"
#include "open_dialog.h"
#include "controls_qt.h"
#include "dialogs_qt.h"
#include "riff_builder.h"
#include "stream_analysis.h"
#include "tform1.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The defaults in parentheses repeat the initial values of counts and runs in main; change them
// together.
constexpr const char* usageText =
    "usage: bench_window_scan [--files N[,N...]] [--runs N] [--views]\n"
    "       bench_window_scan --scan DIR | --scan-recursive DIR\n"
    "       bench_window_scan --screenshot OUT.png\n"
    "\n"
    "  --files N,...       for each count, write that many small AVI files to a\n"
    "                      temporary directory, analyse each with AnalyseAviFile,\n"
    "                      then scan the directory with the window's \"Select\"; prints\n"
    "                      both rates and the cost per file (10000)\n"
    "  --runs N            scans per count; the median is printed (3)\n"
    "  --views             also scan with Linux's two views, FFmpeg's and\n"
    "                      GStreamer's (from its registry, as from the package's\n"
    "                      copy), in turns with the scans of FFmpeg's alone\n"
    "  --scan DIR          scan the *.avi files of DIR once with \"Select\" and print\n"
    "                      \"scan seconds: S\" (bench_cold_and_network uses it)\n"
    "  --scan-recursive DIR  the same with \"Scan directory recursively\" too\n"
    "  --screenshot OUT    a small tree, one row selected, and each page and dialog\n"
    "                      grabbed into OUT and files named after it\n"
    "  -h, --help          show this help\n"
    "\n"
    "The window runs offscreen unless QT_QPA_PLATFORM names a platform.\n";

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Codecs {
    const char* video;
    std::uint16_t audio;
};

// A mix of installed and unknown codes, so that every picture shows up.
constexpr Codecs mix[] = {
    {"XVID", 0x0055}, {"DIV3", 0x0001}, {"MJPG", 0x2000}, {"CVID", 0x0002},
    {"ZZZ9", 0x0055}, {"XVID", 0x7E57}, {"ZZZ9", 0x7E57}, {"DX50", 0x0161},
};

// Returns the paths in the order written, which Screenshot relies on when it picks one by index.
// With tree set, every third file goes one folder deeper: number 0 is videos/holidays/clip00.avi,
// number 1 is videos/clip01.avi.
std::vector<std::string> WriteFiles(const riff::TempDir& dir, int count, bool tree)
{
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The pairs repeat after eight files, so file 8 has the codecs of file 0.
        const Codecs& codecs = mix[static_cast<std::size_t>(i) % std::size(mix)];
        char name[64];
        // The flat names are numbered out of order: for 10000 files the first three are clip00000,
        // clip07919 and clip05838. As 7919 is prime, a count it does not divide gives each file
        // its own name.
        if (tree)
            std::snprintf(name, sizeof name, "videos/%sclip%02d.avi", i % 3 == 0 ? "holidays/" : "", i);
        else
            std::snprintf(name, sizeof name, "films/clip%05d.avi", (i * 7919) % count);
        paths.push_back(dir.write(name, riff::typicalAvi(codecs.video, codecs.audio)).string());
    }
    return paths;
}

// The window's "Select", with the dialog answering path and the boxes counted.
int PressSelect(TForm1& form, const std::string& path, bool recursive)
{
    int boxes = 0;
    // Both handlers stand in for the user, so the click can run unattended. They refer to boxes
    // and path by reference and must not stay installed after this function returns.
    const auto previousBoxes = SetMessageBoxHandler([&](const MessageBoxRequest&) { ++boxes; });
    const auto previousDialog =
        SetOpenDialogHandler([&](const OpenDialogRequest&) -> std::optional<std::string> { return path; });
    // Both boxes are set on each call, so a scan does not depend on what the previous one left
    // checked.
    form.ChScanDir->setChecked(true);
    form.ChScanRec->setChecked(recursive);
    form.Button1->click();
    // The previous handlers go back in before boxes and path go out of scope.
    SetOpenDialogHandler(previousDialog);
    SetMessageBoxHandler(previousBoxes);
    return boxes;
}

int Screenshot(const char* output)
{
    riff::TempDir dir;
    // The chosen path, paths[1], lies directly in videos, so the recursive scan starts above
    // holidays and takes in both folders. The first path would start it inside holidays.
    const auto paths = WriteFiles(dir, 14, true);
    TForm1 form;
    Form1 = &form;
    form.show();
    QApplication::processEvents();
    PressSelect(form, paths[1], true);
    // Items count from 0, so this is the row the message below calls row 3.
    form.LV->item(2)->setSelected(true);
    form.LV->setFocus();
    // Handling one event can queue others, such as a repaint after the selection and focus change,
    // hence several passes before the grab.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QString file = QString::fromLocal8Bit(output);
    if (!Widget(&form)->grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", output);
        return 1;
    }
    std::printf("%s: %d rows, row 3 selected\n", output, form.LV->count());

    // The two codec pages, filled from the FFmpeg backend.
    for (TTabSheet* page : {form.PageVideo, form.PageAudio}) {
        form.PC->setActivePage(page);
        QApplication::processEvents();
        // Drops the four characters of ".png" before adding the page's ending: out.png leads to
        // out-video.png and out-audio.png.
        const QString name = file.chopped(4) + (page == form.PageVideo ? "-video.png" : "-audio.png");
        Widget(&form)->grab().save(name);
        std::printf("%s\n", qPrintable(name));
    }
    form.PC->setActivePage(form.PageAVI);

    // The real About box and file dialog, each grabbed and closed once shown.
    BindQtDialogs();
    // Has to be called before the dialog is opened, because opening it blocks until it closes. The
    // timer fires inside the dialog's own event loop half a second later, saves the picture and
    // closes the dialog, which lets the blocked call return. The name is captured by value, since
    // the argument is gone by then.
    const auto grabModal = [](const QString& name) {
        QTimer::singleShot(500, [name] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->grab().save(name);
                std::printf("%s: %s\n", qPrintable(name), modal->metaObject()->className());
                modal->close();
            }
        });
    };
    // Takes off a ".png" ending only if there is one: both out.png and out give out-about.png.
    const QString base = file.chopped(file.endsWith(QStringLiteral(".png")) ? 4 : 0);
    grabModal(base + QStringLiteral("-about.png"));
    form.BitBtn1->click();
    grabModal(base + QStringLiteral("-dialog.png"));
    form.OpenDialog1->Execute();
    return 0;
}

struct ScanTimes {
    int rows = 0;
    int boxes = 0;
    double seconds = 0;
};

// "Select" on dir with "Scan whole directory", until the rows are painted.
ScanTimes ScanIntoWindow(TForm1& form, const std::string& dir, bool recursive = false)
{
    const auto start = Clock::now();
    ScanTimes times;
    // The file chosen.avi need not exist: with directory scanning checked, the answer only tells
    // the window which folder to scan.
    times.boxes = PressSelect(form, dir + "/chosen.avi", recursive);
    QApplication::processEvents(); // the list lays out and paints its rows
    // Taken after the events are handled, so the time covers the painting as well as the scan, but
    // not the counting of rows.
    times.seconds = SecondsSince(start);
    times.rows = form.LV->count();
    return times;
}

int ScanOnce(const std::string& dir, bool recursive)
{
    TForm1 form;
    Form1 = &form;
    form.show();
    QApplication::processEvents();
    const ScanTimes times = ScanIntoWindow(form, dir, recursive);
    // The words "scan seconds: " are read by another benchmark, as the usage text says, so keep
    // this line's form.
    std::printf("rows: %d, boxes: %d\nscan seconds: %.6f\n", times.rows, times.boxes, times.seconds);
    return 0;
}

// The scan with FFmpeg's view alone, and, when views is set, with views set
// in turns with it.
int Bench(int count, int runs, CodecBackend& ffmpeg, CodecBackend* views)
{
    riff::TempDir dir;
    const auto paths = WriteFiles(dir, count, false);

    // The global currentInfo points at this local record only for the analysis loop, and is
    // cleared before the window is built.
    AviInfo record{};
    currentInfo = &record;
    int failures = 0;
    const auto analysisStart = Clock::now();
    // Adds 1 for each file whose analysis returns something other than 0; the loop goes on after a
    // failure.
    for (const auto& path : paths)
        failures += AnalyseAviFile(path.c_str()) != 0;
    const double analysisSeconds = SecondsSince(analysisStart);
    currentInfo = nullptr;

    TForm1 form;
    Form1 = &form;
    form.show();
    QApplication::processEvents();

    // The scan is repeated on an emptied list and the median taken.
    std::vector<double> scanSeconds;
    std::vector<double> viewsSeconds;
    ScanTimes scan;
    for (int run = 0; run < runs; ++run) {
        // Alternating the backends within each run spreads a slow spell of the machine over both
        // sets of times, instead of charging it to one. A null views is skipped, leaving FFmpeg's
        // scans alone.
        for (CodecBackend* backend : {&ffmpeg, views}) {
            if (!backend)
                continue;
            SetCodecBackend(backend);
            // WriteFiles put files only under films, so this folder does not exist and the scan
            // finds nothing.
            PressSelect(form, (dir.path() / "nowhere" / "none.avi").string(), false); // empties the list, untimed
            QApplication::processEvents();
            // Overwritten by each scan, so the boxes and rows printed below are those of the last
            // one, made with both views if they were asked for.
            scan = ScanIntoWindow(form, (dir.path() / "films").string());
            (backend == views ? viewsSeconds : scanSeconds).push_back(scan.seconds);
        }
    }
    // The last scan may have left views set; FFmpeg's backend returns for the timing below and for
    // the next count.
    SetCodecBackend(&ffmpeg);
    const bench::Spread spread = bench::SpreadOf(scanSeconds);

    // The list still holds the rows of the last scan, so this times their removal. No events are
    // processed here, which leaves any queued repainting out of the figure.
    const auto emptyStart = Clock::now();
    PressSelect(form, (dir.path() / "nowhere" / "none.avi").string(), false);
    const double emptySeconds = SecondsSince(emptyStart);

    std::printf("files:                 %d (%d failed analysis, %d boxes, %d rows)\n", count, failures, scan.boxes,
                scan.rows);
    // For 10000 files in 2 s this prints 5000 files/s and 200.0 us per file.
    std::printf("AnalyseAviFile alone:  %.3f s, %.0f files/s, %.1f us per file\n", analysisSeconds,
                count / analysisSeconds, analysisSeconds / count * 1e6);
    std::printf("window scan (Select):  %.3f s median of %d (%.3f to %.3f), %.0f files/s, %.1f us per file\n",
                spread.median, runs, spread.min, spread.max, count / spread.median, spread.median / count * 1e6);
    if (views) {
        const bench::Spread both = bench::SpreadOf(viewsSeconds);
        // The last figure is the ratio of the two medians: 0.6 s against 0.4 s prints as 1.50x.
        std::printf("scan, two views:       %.3f s median of %d (%.3f to %.3f), %.1f us per file, %.2fx FFmpeg's alone\n",
                    both.median, runs, both.min, both.max, both.median / count * 1e6, both.median / spread.median);
    }
    std::printf("emptying the list:     %.3f s\n\n", emptySeconds);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // Line buffering makes each result appear as it is printed even when the output goes to a pipe
    // or file. It must be set before anything is written.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<int> counts = {10000};
    int runs = 3;
    const char* screenshot = nullptr;
    const char* scanDir = nullptr;
    bool recursive = false;
    bool withViews = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(usageText, stdout);
            return 0;
        }
        // Like the help option, this one takes no value, so it is handled before the check that a
        // value follows.
        if (arg == "--views") {
            withViews = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "bench_window_scan: %s needs a value\n%s", arg.c_str(), usageText);
            return 2;
        }
        // Steps over the value too, so the loop does not read it as the next option.
        const char* value = argv[++i];
        if (arg == "--screenshot") {
            screenshot = value;
        } else if (arg == "--scan" || arg == "--scan-recursive") {
            scanDir = value;
            recursive = arg == "--scan-recursive";
        } else if (arg == "--runs") {
            runs = bench::PositiveArgument("bench_window_scan", "--runs", value);
        } else if (arg == "--files") {
            counts = bench::PositiveListArgument("bench_window_scan", "--files", value);
        } else {
            std::fprintf(stderr, "bench_window_scan: unknown option %s\n%s", arg.c_str(), usageText);
            return 2;
        }
    }

    setenv("QT_QPA_PLATFORM", "offscreen", 0); // no display needed unless a platform is asked for
    if (withViews)
        KeepGstreamerRegistryInMemory(); // before the toolkit's threads
    // QApplication keeps a reference to the count, so it needs a variable that outlives it. A
    // count of 1 shows Qt the program name alone and keeps this benchmark's options from it.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    FfmpegCodecBackend codecs;
    SetCodecBackend(&codecs);
    // A screenshot takes precedence over a scan, and both return before GStreamer is started,
    // whatever --views says.
    if (screenshot != nullptr)
        return Screenshot(screenshot);
    if (scanDir != nullptr)
        return ScanOnce(scanDir, recursive);
    // The second view as the package's copy gives it: read from the registry
    // once, before the scans.
    std::unique_ptr<CodecViewsBackend> views;
    if (withViews) {
        // StartGstreamer answers with the reason for a failure, or an empty string on success.
        // Failing here ends the program before files are written or anything is timed.
        if (const std::string why = StartGstreamer(); !why.empty()) {
            std::fprintf(stderr, "bench_window_scan: %s\n", why.c_str());
            return 1;
        }
        views = std::make_unique<CodecViewsBackend>();
        // This view owns an FFmpeg backend of its own, apart from codecs, which Bench uses for the
        // scans with one view.
        views->AddView({"FFmpeg", "FFmpeg programs"}, std::make_unique<FfmpegCodecBackend>());
        views->AddView({"GStreamer", "GStreamer programs"},
                       std::make_unique<GstreamerCodecBackend>(
                           std::make_shared<const GstreamerInventory>(GstreamerRegistryInventory())));
    }
    // Without --views the last argument is null, and Bench leaves out the second set of scans.
    // Each count gets a fresh temporary directory and window.
    for (const int count : counts)
        Bench(count, runs, codecs, views.get());
    return 0;
}
