// How fast kinotell-report goes through a big folder, against the floor of
// merely opening and reading each file, and against mediainfo.
// Builds N small AVI files (copies of a few test-builder files with varied
// codecs) in a temporary directory (or in DIR, which is then kept), runs every command once to warm the
// cache, then times them in turns and prints medians, min and max, files per
// second and the ratios. Peak memory is compared between a tenth of the
// files and all of them. Not part of the tests: it prints figures.

#include "bench_support.h"
#include "codec_inventory.h"
#include "riff_builder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs each command as a child process, keeps a bench::Measure per run and prints medians with
// ratios between them. main writes two folders of files, then goes through four stages: the whole
// folder, the start-up on an empty folder, a single file split into steps, and peak memory. Later
// stages use results of earlier ones, such as the report's median on the whole folder. Entries are
// found by their place in the vectors, so the fixed ones come first and the optional ones are
// added behind them in a set order.
constexpr const char* usageText =
    "usage: bench_report_vs_peers [--files N] [--runs N] [--peer-runs N] [--one-file-runs N]\n"
    "                             [--report PATH] [--before-report PATH] [--dir DIR]\n"
    "\n"
    "  --files N       AVI files to write and report on (10000)\n"
    "  --runs N        timed runs of the floor and of kinotell-report (7)\n"
    "  --peer-runs N   timed runs of mediainfo, which is slow (3)\n"
    "  --one-file-runs N  timed runs of each on one file (30)\n"
    "  --report PATH   the kinotell-report to time (this build's)\n"
    "  --before-report PATH  also time another build's kinotell-report on one file and\n"
    "                  on the empty directory, in the same rounds, labelled \"before:\"\n"
    "  --dir DIR       write the files below DIR, an empty or new directory, and keep them\n"
    "  -h, --help      show this help\n"
    "\n"
    "kinotell-report answers from the package's inventory of FFmpeg's decoders\n"
    "(/var/cache/kinotell/codecs) when it was made with the codec module of the\n"
    "report timed: install the package and give --report /usr/bin/kinotell-report,\n"
    "or write it for a build as root with <build>/lib/kinotell/kinotell-codec-cache.\n"
    "The one-file figures say whether it did.\n";

// One command with its measurements. The figures are worked out anew from measures on each call,
// so they can be asked for at any time once there is at least one run.
struct Tool {
    std::string label;
    std::vector<std::string> command;
    // How many timed runs are wanted. The main loop on the whole folder goes by it; TimeInTurns
    // goes by its own rounds argument instead.
    int runs;
    std::vector<bench::Measure> measures{};

    // Wall-clock seconds. They are copied out first because SpreadOf works on a plain list of
    // numbers, and measures keeps its order.
    bench::Spread spread() const
    {
        std::vector<double> seconds;
        for (const bench::Measure& m : measures)
            seconds.push_back(m.seconds);
        return bench::SpreadOf(std::move(seconds));
    }
    // Processor time instead of wall time: the two differ when a run waits for the disk or uses
    // several cores.
    double cpuMedian() const
    {
        std::vector<double> seconds;
        for (const bench::Measure& m : measures)
            seconds.push_back(m.cpuSeconds);
        return bench::SpreadOf(std::move(seconds)).median;
    }
    double median() const { return spread().median; }
    double min() const { return spread().min; }
    double max() const { return spread().max; }
};

// Each tool run once, then runs rounds of one run each, in turns.
void TimeInTurns(std::vector<Tool>& tools, int rounds)
{
    // Untimed, so the first round does not pay for loading programs and files into the cache.
    for (Tool& tool : tools)
        bench::RunQuiet(tool.command);
    // Taking turns spreads a slow spell of the machine over all tools, which keeps the ratios
    // between them fair.
    for (int round = 0; round < rounds; ++round)
        for (Tool& tool : tools)
            tool.measures.push_back(bench::RunQuiet(tool.command));
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures show as they come
    int files = 10'000;
    int runs = 7;
    int peerRuns = 3;
    int oneFileRuns = 30;
    std::string report = KINOTELL_REPORT_BINARY;
    std::string beforeReport;
    std::string keptDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(usageText, stdout);
            return 0;
        }
        // Every option other than help needs a value, so each branch below may take the next
        // argument without checking.
        if (i + 1 >= argc) {
            std::fputs(usageText, stderr);
            return 2;
        }
        if (arg == "--files")
            files = bench::PositiveArgument("bench_report_vs_peers", "--files", argv[++i]);
        else if (arg == "--runs")
            runs = bench::PositiveArgument("bench_report_vs_peers", "--runs", argv[++i]);
        else if (arg == "--peer-runs")
            peerRuns = bench::PositiveArgument("bench_report_vs_peers", "--peer-runs", argv[++i]);
        else if (arg == "--one-file-runs")
            oneFileRuns = bench::PositiveArgument("bench_report_vs_peers", "--one-file-runs", argv[++i]);
        else if (arg == "--report")
            report = argv[++i];
        else if (arg == "--before-report")
            beforeReport = argv[++i];
        else if (arg == "--dir")
            keptDir = argv[++i];
        else {
            std::fprintf(stderr, "bench_report_vs_peers: unknown option %s\n", arg.c_str());
            return 2;
        }
    }

    const riff::TempDir tmp;
    // The temporary directory is made in either case but is used only when no --dir was given.
    const fs::path top = keptDir.empty() ? tmp.path() : fs::path(keptDir);
    const fs::path all = top / "all";
    const fs::path tenth = top / "tenth";
    bench::WriteAviFiles(all, static_cast<std::size_t>(files));
    // At least one file even for small counts: 10000 files give 1000 here, and 5 files give 1. The
    // one-file runs take their file from this folder.
    bench::WriteAviFiles(tenth, static_cast<std::size_t>(std::max(1, files / 10)));
    // A kept DIR from an earlier, bigger run would still hold its extra files.
    for (const auto& [dir, count] : {std::pair{all, files}, std::pair{tenth, std::max(1, files / 10)}}) {
        // Counts every entry in the folder, whatever its name, so a stray file of another kind
        // stops the run as well.
        const auto held = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
        if (held != count) {
            std::fprintf(stderr, "bench_report_vs_peers: %s holds %td files, not %d: give an empty --dir\n",
                         dir.c_str(), held, count);
            return 2;
        }
    }
    std::printf("%d AVI files (%zu kinds) in %s\n", files, bench::AviFileKinds(), all.c_str());

    std::vector<Tool> tools = {
        {"(a) open-read-close baseline", {OPEN_READ_CLOSE_BINARY, all.string()}, runs},
        {"(b) kinotell-report --format json", {report, "--format", "json", all.string()}, runs},
    };
    // mediainfo is optional. When it is missing, its rows and ratios are left out and everything
    // else still runs.
    const bool haveMediainfo = bench::OnPath("mediainfo");
    if (haveMediainfo)
        tools.push_back({"(c) mediainfo --Output=JSON", {"mediainfo", "--Output=JSON", all.string()}, peerRuns});

    for (Tool& tool : tools) { // warm the cache and the programs' pages
        const bench::Measure warm = bench::RunQuiet(tool.command);
        if (warm.status != 0 && warm.status != 1) // the report exits 1 for its failing files
            std::fprintf(stderr, "warning: %s exited with status %d\n", tool.label.c_str(), warm.status);
    }
    // The tool with the most runs sets the number of rounds, and the others drop out once they
    // have theirs: with 7 and 3, mediainfo takes part in the first 3 rounds only.
    const int rounds = std::max(runs, peerRuns);
    for (int round = 0; round < rounds; ++round)
        for (Tool& tool : tools)
            if (round < tool.runs)
                tool.measures.push_back(bench::RunQuiet(tool.command));

    std::printf("\n%-36s %5s %10s %10s %10s %12s\n", "tool", "runs", "median s", "min s", "max s", "files/s");
    for (const Tool& tool : tools)
        std::printf("%-36s %5zu %10.4f %10.4f %10.4f %12.0f\n", tool.label.c_str(), tool.measures.size(),
                    tool.median(), tool.min(), tool.max(), files / tool.median());
    if (!haveMediainfo)
        std::printf("(c) mediainfo: not installed (Debian package mediainfo), not measured\n");

    // These refer to elements of tools, so nothing may be added to the vector from here on.
    const Tool& a = tools[0];
    const Tool& b = tools[1];
    // The noise range pairs the extremes: the fastest b over the slowest a, then the slowest b
    // over the fastest a. With b from 0.10 to 0.12 s and a from 0.05 to 0.06 s, it runs from 1.67
    // to 2.40.
    std::printf("\nb/a time ratio: %.2f (noise: %.2f to %.2f)   target: at most 2 on a warm cache\n",
                b.median() / a.median(), b.min() / a.max(), b.max() / a.min());
    // Index 2 exists only when mediainfo was found.
    if (haveMediainfo) {
        const Tool& c = tools[2];
        std::printf("c/b time ratio: %.1f (noise: %.1f to %.1f)   target: at least 50\n", c.median() / b.median(),
                    c.min() / b.max(), c.max() / b.min());
    }

    // What the report costs before its first file: loading its libraries.
    const fs::path empty = top / "empty";
    // An empty folder leaves the report nothing to analyse, so what remains is its fixed cost.
    fs::create_directories(empty);
    std::vector<Tool> startup = {{"kinotell-report, empty directory", {report, "--format", "json", empty.string()}, runs}};
    if (!beforeReport.empty())
        startup.push_back({"before: kinotell-report, empty dir", {beforeReport, "--format", "json", empty.string()}, runs});
    // Both builds are timed in the same rounds, so they meet the same conditions.
    TimeInTurns(startup, runs);
    // The cost per file takes the start-up off the whole run first: 0.110 s less 0.010 s over
    // 10000 files is 10 us.
    std::printf("kinotell-report start-up (empty directory): %.1f ms median (%.1f to %.1f); per file after it: "
                "%.2f us, against %.2f us per file for (a)\n",
                startup[0].median() * 1e3, startup[0].min() * 1e3, startup[0].max() * 1e3,
                (b.median() - startup[0].median()) / files * 1e6, a.median() / files * 1e6);
    if (!beforeReport.empty())
        std::printf("before: kinotell-report start-up (empty directory): %.1f ms median (%.1f to %.1f)\n",
                    startup[1].median() * 1e3, startup[1].min() * 1e3, startup[1].max() * 1e3);

    // One file, as in a `find ... -exec` loop: start-up is all there is.
    // A file of the first kind (XVID and MP3): installed where FFmpeg is.
    const fs::path one = tenth / "film-000000.avi";
    // Made absolute so that a report given as a bare file name still has a parent folder to start
    // from.
    const fs::path reportPath = fs::absolute(report);
    // The module is looked for relative to the report being timed: /usr/bin/kinotell-report leads
    // to /usr/bin/../lib/kinotell/libkinotell_ffmpeg.so.
    const std::string module = (reportPath.parent_path() / ".." / "lib" / "kinotell" / "libkinotell_ffmpeg.so").string();
    // Only the wording of the heading below depends on this; the commands run are the same either
    // way.
    const bool fromInventory = MatchingCachedInventory(CodecInventoryCachePath(), module).has_value();
    // Each stage of a one-file run is timed as a run that stops after it, in
    // the same rounds: a process that does nothing, the report's --version
    // (its libraries loaded and bound, then main), the report on an empty
    // folder (the codec caches' checks and the report's set-up), the file.
    std::vector<Tool> oneFile = {{"kinotell-report --format json FILE", {report, "--format", "json", one.string()},
                                  oneFileRuns},
                                 {"true (a process doing nothing)", {"true"}, oneFileRuns},
                                 {"kinotell-report --version", {report, "--version"}, oneFileRuns},
                                 {"kinotell-report, empty directory", {report, "--format", "json", empty.string()},
                                  oneFileRuns}};
    // Taken before the optional entries are added, so it counts the four stages and is also the
    // index of mediainfo when that is present.
    const std::size_t stages = oneFile.size();
    if (haveMediainfo)
        oneFile.push_back({"mediainfo --Output=JSON FILE", {"mediainfo", "--Output=JSON", one.string()}, oneFileRuns});
    // Added last, because the code below finds it with oneFile.back().
    if (!beforeReport.empty())
        oneFile.push_back({"before: kinotell-report FILE", {beforeReport, "--format", "json", one.string()}, oneFileRuns});
    TimeInTurns(oneFile, oneFileRuns);
    std::printf("\none file (%s), %s:\n", one.filename().c_str(),
                fromInventory ? "the report answers from the codec inventory" : "no matching codec inventory: the report loads FFmpeg");
    std::printf("%-36s %5s %11s %11s %11s %11s\n", "", "runs", "median", "min", "max", "CPU median");
    for (const Tool& tool : oneFile)
        std::printf("%-36s %5zu %8.1f ms %8.1f ms %8.1f ms %8.1f ms\n", tool.label.c_str(), tool.measures.size(),
                    tool.median() * 1e3, tool.min() * 1e3, tool.max() * 1e3, tool.cpuMedian() * 1e3);
    std::printf("where the report's time on one file goes (medians, wall / CPU):\n");
    // The first slot is a filler, since the loop counts stages from 1.
    const char* stageNames[] = {"", "starting and ending a process", "start-up to main (libraries loaded and bound)",
                                "the codec caches' checks, the report's set-up", "the file's analysis and output"};
    // The remainder puts the entries in order of growing work: 1 is true, 2 is --version, 3 is the
    // empty folder, and 4 wraps round to 0, the file itself. Each stage shows its median less that
    // of the stage before. Medians of 1, 4, 7 and 9 ms print 1, 3, 3 and 2, which add up to the 9
    // ms of the whole run.
    for (std::size_t stage = 1; stage <= stages; ++stage) {
        const Tool& to = oneFile[stage % stages];
        // The first stage has nothing before it, so its full time is shown. Noise between two
        // close medians can make a difference negative.
        const double wall = to.median() - (stage > 1 ? oneFile[stage - 1].median() : 0);
        const double cpu = to.cpuMedian() - (stage > 1 ? oneFile[stage - 1].cpuMedian() : 0);
        std::printf("  %-48s %6.1f / %5.1f ms\n", stageNames[stage], wall * 1e3, cpu * 1e3);
    }
    std::printf("kinotell-report one file: %.1f ms median   target: at most 15 ms\n", oneFile[0].median() * 1e3);
    if (haveMediainfo)
        std::printf("mediainfo/kinotell-report time ratio on one file: %.2f (noise: %.2f to %.2f)   target: at least 5\n",
                    oneFile[stages].median() / oneFile[0].median(), oneFile[stages].min() / oneFile[0].max(),
                    oneFile[stages].max() / oneFile[0].min());
    // Only in this case is the last entry the other build's run; otherwise back() would be
    // mediainfo or a stage.
    if (!beforeReport.empty()) {
        const Tool& before = oneFile.back();
        std::printf("before: kinotell-report one file: %.1f ms median\n", before.median() * 1e3);
        if (haveMediainfo)
            std::printf("before: mediainfo/kinotell-report time ratio on one file: %.2f (noise: %.2f to %.2f)\n",
                        oneFile[stages].median() / before.median(), oneFile[stages].min() / before.max(),
                        oneFile[stages].max() / before.min());
    }

    // Peak memory is taken from one run on each folder, apart from the timed rounds.
    const bench::Measure small = bench::RunQuiet({report, "--format", "json", tenth.string()});
    const bench::Measure large = bench::RunQuiet(b.command);
    // Dividing the growth by the extra files shows whether memory rises with the folder: 1800 KB
    // more for 10000 files than for 1000 is +0.20 KB for each of the 9000 extra ones.
    std::printf("\npeak RSS of kinotell-report --format json: %d files %ld KB, %d files %ld KB (%+.2f KB per extra file)\n",
                std::max(1, files / 10), small.maxRssKb, files, large.maxRssKb,
                static_cast<double>(large.maxRssKb - small.maxRssKb) / (files - std::max(1, files / 10)));
    return 0;
}
