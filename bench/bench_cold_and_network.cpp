// How kinotell-report and the window's scan fare where every file costs a
// trip to the disk or the network, against the floor of opening and reading
// each file one at a time.
//
// Three cases, each run with interleaved repetitions:
//   warm     the files in the page cache (at each --warm-files count);
//   cold     every file evicted from the page cache before each run
//            (posix_fadvise POSIX_FADV_DONTNEED);
//   network  the files seen through latency_fs, our FUSE passthrough that
//            waits --latency-us on every open and every read; skipped with
//            a message where FUSE cannot be mounted.
// Not part of the tests: it prints figures.

#include "bench_support.h"
#include "riff_builder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Times outside programs as child processes and turns their times into tables and ratios. main
// reads the options, then hands each wanted case a list of Tool entries; RunRounds fills their
// seconds, and PrintTable and the cases read them back. The order of a list carries meaning: the
// floor stands first, and the run on an empty folder, where a case adds one, stands last. Other
// entries are found again by their label text, so rewording a label can change which figures are
// compared. The warm case writes and removes its own folders, while the cold and network cases
// share one.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* program = "bench_cold_and_network";
constexpr const char* usageText =
    "usage: bench_cold_and_network [options]\n"
    "\n"
    "Times the open-read-close floor, kinotell-report --jobs 1, kinotell-report\n"
    "with its default jobs and the window's scan, on a cold page cache and on a\n"
    "network-like file system, and the floor, the report and the window's scan on a\n"
    "warm cache (with the scan's time against the report's, and its growth per file).\n"
    "\n"
    "  --files N          files for the cold and network cases (10000)\n"
    "  --warm-files N,... file counts for the warm case (1000,10000,100000)\n"
    "  --runs N           timed runs per tool, warm and cold cases (5)\n"
    "  --network-runs N   timed runs per tool, network case (3)\n"
    "  --latency-us N     wait per open and per read on the network case (1000)\n"
    "  --max-background N also run the network case with latency_fs letting the kernel\n"
    "                     send it N reads at a time, not FUSE's 12 (none)\n"
    "  --case NAME        warm, cold or network; repeat to run several (all)\n"
    "  --jobs N,...       also time kinotell-report --jobs N for each N (none)\n"
    "  --report PATH      the kinotell-report to time (this build's)\n"
    "  --window PATH      the bench_window_scan to time the window with (this build's)\n"
    "  --before-report PATH, --before-window PATH\n"
    "                     also time another build's kinotell-report (default jobs) and\n"
    "                     window scan in the same rounds, labelled \"before:\"\n"
    "  --dir DIR          write the files below DIR, an empty or new directory, and keep\n"
    "                     the cold and network cases' files (the warm ones go after their runs)\n"
    "  -h, --help         show this help\n";

// The type statfs reports for a FUSE mount. MountLatencyFs waits for it, because the mount point
// is an ordinary directory until the mount is up and its mere existence proves nothing.
constexpr long fuseSuperMagic = 0x65735546;

// One command to time, with its results. Tools fills it by position and leaves off the trailing
// members, so the order label, command, window, before has to stay.
struct Tool {
    std::string label;
    std::vector<std::string> command;
    bool window = false; // the time is the one the scan prints, not the process's
    bool before = false; // another build's, timed beside this one's
    // One entry per timed round; the untimed first run is not kept here.
    std::vector<double> seconds{};
};

// The window's scan prints "scan seconds: S"; the process's start-up is not counted.
double TimeOf(const Tool& tool, const bench::Measure& measure)
{
    // Any other tool is timed as a whole process, start-up included, so the warm and network cases
    // measure that start-up on an empty folder.
    if (!tool.window)
        return measure.seconds;
    const std::size_t at = measure.output.find("scan seconds: ");
    // Without the line the process's time stands in, so the tool still gets one figure per round,
    // though that figure includes start-up.
    if (at == std::string::npos) {
        std::fprintf(stderr, "%s: %s printed no scan time (status %d)\n", program, tool.label.c_str(), measure.status);
        return measure.seconds;
    }
    // 14 is the length of "scan seconds: ", and strtod stops at the first character that is no
    // part of the number: "scan seconds: 0.532" followed by a newline gives 0.532.
    return std::strtod(measure.output.c_str() + at + 14, nullptr);
}

// Drops the pages of the files directly in dir from the page cache. A file that cannot be opened
// is passed over and keeps whatever it has cached.
void Evict(const fs::path& dir)
{
    for (const auto& entry : fs::directory_iterator(dir)) {
        const int fd = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Pages not yet written to the disk are not dropped by POSIX_FADV_DONTNEED, so freshly
        // made files have to be written out first.
        fdatasync(fd);
        // A length of 0 means up to the end of the file.
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    }
}

// Asks the report itself by searching its help text, so that a build without --jobs, given with
// --report, is run with a command it understands. The second argument to RunQuiet is what makes
// the output available to search.
bool AcceptsJobs(const std::string& report)
{
    return bench::RunQuiet({report, "--help"}, true).output.find("--jobs") != std::string::npos;
}

// This and the two strings below are set while main reads the options and read by Tools, so the
// options have to be complete before the first case builds its list.
std::vector<int> extraJobs; // --jobs
std::string beforeReport;   // --before-report
std::string beforeWindow;   // --before-window

// Builds the commands for one folder. The floor goes first because PrintTable and the cases take
// tools.front() for it. Index 1 holds the report with --jobs 1, and index 2 the report with its
// default jobs; for a report without --jobs, index 1 holds its only run. The network case counts
// on these places, so new entries belong further down.
std::vector<Tool> Tools(const std::string& floor, const std::string& report, const std::string& window,
                        const fs::path& dir, bool withWindow)
{
    std::vector<Tool> tools;
    tools.push_back({"open-read-close floor", {floor, dir.string()}});
    // This starts the report once per list built, before any timing begins.
    if (AcceptsJobs(report)) {
        tools.push_back({"kinotell-report --jobs 1", {report, "--jobs", "1", "--format", "json", dir.string()}});
        tools.push_back({"kinotell-report (default jobs)", {report, "--format", "json", dir.string()}});
        for (const int jobs : extraJobs)
            tools.push_back({"kinotell-report --jobs " + std::to_string(jobs),
                             {report, "--jobs", std::to_string(jobs), "--format", "json", dir.string()}});
    } else {
        tools.push_back({"kinotell-report (no --jobs)", {report, "--format", "json", dir.string()}});
    }
    // The last value marks the time as the one the scan prints, which TimeOf then reads from the
    // output.
    if (withWindow)
        tools.push_back({"window scan (Select)", {window, "--scan", dir.string()}, true});
    // The flags are spelled out here because before is the fourth member: the report is no window
    // scan but belongs to the other build.
    if (!beforeReport.empty())
        tools.push_back({"before: report (default jobs)", {beforeReport, "--format", "json", dir.string()}, false, true});
    if (withWindow && !beforeWindow.empty())
        tools.push_back({"before: window scan (Select)", {beforeWindow, "--scan", dir.string()}, true, true});
    return tools;
}

// One untimed run of each tool, then `runs` rounds of one run each.
void RunRounds(std::vector<Tool>& tools, int runs, const fs::path& evictDir)
{
    // The untimed runs bring the programs and their libraries into memory, so the first timed
    // round is not charged for loading them.
    for (Tool& tool : tools) {
        const bench::Measure warm = bench::RunQuiet(tool.command, tool.window);
        if (warm.status != 0 && warm.status != 1) // the report exits 1 for its failing files
            std::fprintf(stderr, "warning: %s exited with status %d\n", tool.label.c_str(), warm.status);
    }
    // Each round runs every tool once, so a slow spell of the machine spreads over all of them
    // instead of falling on one.
    for (int round = 0; round < runs; ++round) {
        for (Tool& tool : tools) {
            // Eviction comes before each tool and not once per round, because the tool before has
            // just read the same files back into the cache. An empty path turns eviction off.
            if (!evictDir.empty())
                Evict(evictDir);
            tool.seconds.push_back(TimeOf(tool, bench::RunQuiet(tool.command, tool.window)));
        }
    }
}

// Expects the floor as the first entry and at least one time in every tool.
void PrintTable(const std::vector<Tool>& tools, int files)
{
    const bench::Spread floor = bench::SpreadOf(tools.front().seconds);
    std::printf("%-32s %5s %10s %10s %10s %10s %9s\n", "tool", "runs", "median s", "min s", "max s", "files/s",
                "floor/it");
    for (const Tool& tool : tools) {
        const bench::Spread s = bench::SpreadOf(tool.seconds);
        // With 10000 files, a floor of 2.0 s and a tool at 0.1 s, the row shows 100000 files/s and
        // 20.00 in the last column; the floor's own row shows 1.00.
        std::printf("%-32s %5zu %10.3f %10.3f %10.3f %10.0f %9.2f\n", tool.label.c_str(), tool.seconds.size(),
                    s.median, s.min, s.max, files / s.median, floor.median / s.median);
    }
    std::printf("(floor/it: how many times faster than the floor; above 1 is faster)\n");
}

// The window's scan against the report's whole run at each count, and the
// scan's cost per file at the largest count against each smaller one's; for
// this build and, when given, the build before.
void WarmCase(const std::string& floor, const std::string& report, const std::string& window, const fs::path& top,
              const std::vector<int>& sizes, int runs)
{
    // Index 0 is this build and index 1 the one before. Each pair is a file count and the median
    // scan seconds per file at that count, in the order of sizes.
    std::vector<std::pair<int, double>> scanPerFile[2]; // [before]
    for (const int files : sizes) {
        const fs::path dir = top / ("warm-" + std::to_string(files));
        bench::WriteAviFiles(dir, static_cast<std::size_t>(files));
        const fs::path empty = top / "empty";
        fs::create_directories(empty);
        std::vector<Tool> tools = Tools(floor, report, window, dir, true);
        // Added last so that tools.back() finds it below: with no files to read, its time is the
        // report's start-up alone.
        tools.push_back({"kinotell-report, empty dir", {report, "--format", "json", empty.string()}});
        RunRounds(tools, runs, {});
        std::printf("\n== warm cache, %d files\n", files);
        PrintTable(tools, files);
        const double startup = bench::SpreadOf(tools.back().seconds).median;
        const double floorPerFile = bench::SpreadOf(tools.front().seconds).median / files;
        // Both arrays are indexed by Tool::before and point into tools, which must not grow from
        // here on. A null entry means that no such run was made.
        const Tool* defaultJobs[2] = {};
        const Tool* scan[2] = {};
        // Leaves out the floor at the front and the empty-folder run at the back: with 5 tools, i
        // goes from 1 to 3.
        for (std::size_t i = 1; i + 1 < tools.size(); ++i) {
            const Tool& tool = tools[i];
            // The scan's printed time already leaves out the process's start-up, so it is set
            // aside here before the start-up is subtracted below.
            if (tool.window) {
                scan[tool.before] = &tool;
                continue;
            }
            // Picks the report run that the window's scan is compared with: the default jobs, or
            // the only run of a report without --jobs. Runs with a fixed number of jobs do not
            // match.
            if (tool.label.find("default") != std::string::npos || tool.label.find("no --jobs") != std::string::npos)
                defaultJobs[tool.before] = &tool;
            // For example, a median of 0.250 s less a start-up of 0.050 s over 10000 files is 20
            // us per file.
            const double perFile = (bench::SpreadOf(tool.seconds).median - startup) / files;
            std::printf("%s: %.2f us per file after start-up (%.1f ms), %.2fx the floor's %.2f us\n",
                        tool.label.c_str(), perFile * 1e6, startup * 1e3, perFile / floorPerFile, floorPerFile * 1e6);
        }
        for (const bool before : {false, true}) {
            // The build before has entries only when its programs were given; without both a scan
            // and a report run there is nothing to compare.
            if (!scan[before] || !defaultJobs[before])
                continue;
            const bench::Spread s = bench::SpreadOf(scan[before]->seconds);
            const double reportSeconds = bench::SpreadOf(defaultJobs[before]->seconds).median;
            std::printf("%swindow scan: %.2f us per file; %.2fx the report's whole run (%s, %.3f s)\n",
                        before ? "before: " : "", s.median / files * 1e6, s.median / reportSeconds,
                        defaultJobs[before]->label.c_str(), reportSeconds);
            scanPerFile[before].emplace_back(files, s.median / files);
        }
        // Done before the next count is written, so only one set of warm files takes up disk space
        // at a time.
        fs::remove_all(dir);
    }
    // Sets the last count against each one before it. At 30 us per file for 1000 files and 33 us
    // for 100000 the ratio is 1.10x; a value near 1 means the cost per file does not grow with the
    // folder. A single count prints nothing.
    for (const bool before : {false, true}) {
        const auto& perFile = scanPerFile[before];
        for (std::size_t i = 0; i + 1 < perFile.size(); ++i)
            std::printf("%swindow scan per file, %d files against %d: %.2fx\n", before ? "before: " : "",
                        perFile.back().first, perFile[i].first, perFile.back().second / perFile[i].second);
    }
}

// Times the tools with dir evicted before each run, or says why it cannot and returns without
// timing anything.
void ColdCase(const std::vector<Tool>& toolsIn, const fs::path& dir, int files, int runs)
{
    struct statfs st {};
    // On tmpfs the page cache is the storage itself, so eviction would have no effect and the
    // figures would be warm ones. When statfs fails the case runs all the same.
    if (statfs(dir.c_str(), &st) == 0 && st.f_type == 0x01021994) { // tmpfs keeps files in memory
        std::printf("\n== cold cache: skipped, %s is on tmpfs (give --dir on a disk)\n", dir.c_str());
        return;
    }
    // RunRounds adds times to its list, so it works on a copy.
    std::vector<Tool> tools = toolsIn;
    RunRounds(tools, runs, dir);
    std::printf("\n== cold cache (files evicted before each run), %d files\n", files);
    PrintTable(tools, files);
}

// Mounts latency_fs over source at mountPoint; 0 when it could not.
// maxBackground: how many reads the kernel sends the file system at a time
// (0: FUSE's own limit, 12). The page cache's reads go that way.
pid_t MountLatencyFs(const std::string& latencyFs, const fs::path& source, const fs::path& mountPoint, int latencyUs,
                     int maxBackground)
{
    if (latencyFs.empty()) {
        std::printf("\n== network-like: skipped, latency_fs was not built (libfuse3-dev missing)\n");
        return 0;
    }
    // Tested before anything is started, so a machine without FUSE gets a message naming the
    // reason.
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
        std::printf("\n== network-like: skipped, /dev/fuse is not usable here (%s)\n", std::strerror(errno));
        return 0;
    }
    // The mount point has to exist before a file system can be mounted on it.
    fs::create_directories(mountPoint);
    const std::string latency = std::to_string(latencyUs);
    std::vector<std::string> args = {latencyFs, source.string(), mountPoint.string(), latency};
    if (maxBackground > 0)
        args.push_back("--max-background=" + std::to_string(maxBackground));
    // posix_spawn takes pointers to writable strings. These point into args, which therefore must
    // stay unchanged until the process has been started.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    // The null pointer marks the end of the argument list.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's standard output to /dev/null so that it cannot mix with the figures; its
    // error output still shows.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so latencyFs has to be a path to the program. A failure
    // comes back as the return value and not through errno.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::printf("\n== network-like: skipped, cannot start %s\n", latencyFs.c_str());
        return 0;
    }
    // Looks up to 100 times, 50 ms apart, which gives the mount about 5 seconds. The wait ends
    // early when the file system appears or when the process has already ended.
    for (int i = 0; i < 100; ++i) {
        struct statfs st {};
        if (statfs(mountPoint.c_str(), &st) == 0 && st.f_type == fuseSuperMagic)
            return pid;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::printf("\n== network-like: skipped, the FUSE file system did not mount (no permission to mount?)\n");
    return 0;
}

// The processor time process pid has used so far, user and system.
double ProcessorSeconds(pid_t pid)
{
    // Read afresh on each call, so the caller gets the time spent between two points by
    // subtracting one result from another.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t afterName = text.rfind(')'); // the name may hold spaces
    // No closing bracket means the entry could not be read, for instance because the process is
    // gone; the result is then 0.
    if (afterName == std::string::npos)
        return 0;
    // Skips the bracket and the space after it, so the first field read is the third of the line,
    // which is why the count below starts at 3.
    std::istringstream fields(text.substr(afterName + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) // utime, stime
            ticks += std::strtod(field.c_str(), nullptr);
    // The kernel counts in clock ticks: at 100 ticks per second, 250 ticks are 2.5 s.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Takes the mount down and waits for its process to end, so that the same mount point is free for
// the next mount.
void Unmount(pid_t pid, const fs::path& mountPoint)
{
    // The signal is only the fallback for when fusermount3 fails or cannot be run.
    if (bench::RunQuiet({"fusermount3", "-u", mountPoint.string()}).status != 0)
        kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

} // namespace

// The cases run in the order warm, cold, network, whatever the order of the --case options. Wrong
// usage and a folder already in use return 2.
int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures show as they come
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // the window's scan needs no display unless one is asked for
    int files = 10'000;
    int runs = 5;
    int networkRuns = 3;
    int latencyUs = 1000;
    int maxBackground = 0;
    std::vector<int> warmFiles = {1000, 10'000, 100'000};
    std::vector<std::string> cases;
    std::string report = KINOTELL_REPORT_BINARY;
    std::string window = WINDOW_SCAN_BINARY;
    std::string keptDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(usageText, stdout);
            return 0;
        }
        // Every option other than help takes a value, so one check here serves them all.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s: %s needs a value\n%s", program, arg.c_str(), usageText);
            return 2;
        }
        const char* value = argv[++i];
        if (arg == "--files")
            files = bench::PositiveArgument(program, "--files", value);
        else if (arg == "--warm-files")
            warmFiles = bench::PositiveListArgument(program, "--warm-files", value);
        else if (arg == "--runs")
            runs = bench::PositiveArgument(program, "--runs", value);
        else if (arg == "--network-runs")
            networkRuns = bench::PositiveArgument(program, "--network-runs", value);
        else if (arg == "--latency-us")
            latencyUs = bench::PositiveArgument(program, "--latency-us", value);
        else if (arg == "--max-background")
            maxBackground = bench::PositiveArgument(program, "--max-background", value);
        else if (arg == "--case" && (std::strcmp(value, "warm") == 0 || std::strcmp(value, "cold") == 0 ||
                                     std::strcmp(value, "network") == 0))
            cases.emplace_back(value);
        else if (arg == "--jobs")
            extraJobs = bench::PositiveListArgument(program, "--jobs", value);
        else if (arg == "--report")
            report = value;
        else if (arg == "--window")
            window = value;
        else if (arg == "--before-report")
            beforeReport = value;
        else if (arg == "--before-window")
            beforeWindow = value;
        else if (arg == "--dir")
            keptDir = value;
        else {
            // A --case with a name other than the three also ends up here, which is why the
            // message shows the value as well.
            std::fprintf(stderr, "%s: unknown option or value: %s %s\n%s", program, arg.c_str(), value, usageText);
            return 2;
        }
    }
    if (cases.empty())
        cases = {"warm", "cold", "network"};
    const auto wants = [&](const char* name) {
        for (const std::string& c : cases)
            if (c == name)
                return true;
        return false;
    };

    const riff::TempDir tmp;
    const fs::path top = keptDir.empty() ? tmp.path() : fs::path(keptDir);
    // Files left from an earlier run would be read along with the new ones and upset the count
    // behind the per-file figures.
    if (fs::exists(top / "files")) {
        std::fprintf(stderr, "%s: %s already holds files: give an empty --dir\n", program, top.c_str());
        return 2;
    }
    const fs::path dir = top / "files";
    std::printf("report: %s\nwindow: %s\n", report.c_str(), window.c_str());

    if (wants("warm"))
        WarmCase(OPEN_READ_CLOSE_BINARY, report, window, top, warmFiles, runs);

    // The warm case has written and removed its own files, so a run of it alone needs no shared
    // folder.
    if (!wants("cold") && !wants("network"))
        return 0;
    // Written once and used by both cases: the cold one reads them directly, the network one
    // through the mount.
    bench::WriteAviFiles(dir, static_cast<std::size_t>(files));
    std::printf("\n%d AVI files (%zu kinds) in %s\n", files, bench::AviFileKinds(), dir.c_str());

    if (wants("cold"))
        ColdCase(Tools(OPEN_READ_CLOSE_BINARY, report, window, dir, true), dir, files, runs);

    if (wants("network")) {
        // Beside the files folder and not inside it, so the mount does not show up among the files
        // it passes on.
        const fs::path mountPoint = top / "share";
        // 0 leaves the kernel's own limit in place, so with --max-background 64 the case runs
        // twice, first with the usual limit and then with 64.
        std::vector<int> backgrounds = {0};
        if (maxBackground > 0)
            backgrounds.push_back(maxBackground);
        for (const int background : backgrounds) {
            const pid_t fsPid = MountLatencyFs(LATENCY_FS_BINARY, dir, mountPoint, latencyUs, background);
            // The reason has already been printed, and a second mount would most likely fail in
            // the same way, so the case ends.
            if (!fsPid)
                break;
            // Every command gets the mount point instead of the real folder, so its file reads
            // pass through the delay.
            std::vector<Tool> tools = Tools(OPEN_READ_CLOSE_BINARY, report, window, mountPoint, true);
            // The report's start-up (its codec views made, on a local empty
            // folder) is no share's cost: without the package's copies of
            // the codec inventories it loads the codec libraries.
            const fs::path empty = top / "empty";
            fs::create_directories(empty);
            tools.push_back({"kinotell-report, empty dir", {report, "--format", "json", empty.string()}});
            RunRounds(tools, networkRuns, {});
            // The stand-in runs on this machine: its processor time and the
            // report's share the same cores.
            const Tool& defaultJobs = tools[1 + (tools[1].label.find("--jobs 1") != std::string::npos)];
            // The file system's process also served the rounds above, so its time is taken before
            // and after one extra run and only the difference is counted.
            const double standInBefore = ProcessorSeconds(fsPid);
            const bench::Measure once = bench::RunQuiet(defaultJobs.command);
            const double standIn = ProcessorSeconds(fsPid) - standInBefore;
            // Only after the second ProcessorSeconds call, because the process's entry in /proc is
            // gone once Unmount has waited for it.
            Unmount(fsPid, mountPoint);
            std::printf("\n== network-like (%d us per open and per read), %d files", latencyUs, files);
            if (background > 0)
                std::printf(", the kernel sending %d reads at a time", background);
            std::printf("\n");
            PrintTable(tools, files);
            std::printf("one more run of %s: %.3f s, its processor time %.3f s, the stand-in's %.3f s: "
                        "%.3f s of processor time on %u cores\n",
                        defaultJobs.label.c_str(), once.seconds, once.cpuSeconds, standIn, once.cpuSeconds + standIn,
                        std::thread::hardware_concurrency());
            const double floor = bench::SpreadOf(tools.front().seconds).median;
            const double startup = bench::SpreadOf(tools.back().seconds).median;
            // Judges this build's report with its default jobs alone, with the start-up taken off.
            // A floor of 24 s against a report of 0.9 s with 0.1 s of start-up gives 0.8 s and
            // 30x. A report without --jobs has no such label and prints no line here.
            for (const Tool& tool : tools)
                if (tool.label.find("(default jobs)") != std::string::npos && !tool.before)
                    std::printf("%s after its start-up (%.3f s): %.3f s, %.2fx faster than the floor   target: at least 20x\n",
                                tool.label.c_str(), startup, bench::SpreadOf(tool.seconds).median - startup,
                                floor / (bench::SpreadOf(tool.seconds).median - startup));
        }
    }
    return 0;
}
