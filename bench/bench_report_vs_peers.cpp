// How fast kinotell-report goes through a big folder, against the floor of
// merely opening and reading each file, and against mediainfo.
//
//   bench_report_vs_peers [--files N] [--runs N] [--peer-runs N] [--report PATH] [--dir DIR]
//
// Builds N small AVI files (copies of a few test-builder files with varied
// codecs) in a temporary directory (or in DIR, which is then kept), runs every command once to warm the
// cache, then times them in turns and prints medians, min and max, files per
// second and the ratios. Peak memory is compared between a tenth of the
// files and all of them. Not part of the tests: it prints figures.

#include "riff_builder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Measure {
    double seconds = 0;
    long maxRssKb = 0;
    int status = -1;
};

Measure runQuiet(const std::vector<std::string>& command)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    Measure measure;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        measure.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        measure.maxRssKb = usage.ru_maxrss;
    }
    measure.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return measure;
}

bool onPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::vector<riff::Bytes> fixtures()
{
    riff::WaveFormat pcm;
    pcm.formatTag = 0x0001;
    pcm.avgBytesPerSec = 176400;
    pcm.blockAlign = 4;
    pcm.bitsPerSample = 16;
    return {
        riff::typicalAvi("XVID", 0x0055),
        riff::typicalAvi("DIVX", 0x2000),
        riff::aviFile({riff::videoStreamList(riff::videoHeader("MJPG")), riff::audioStreamList(riff::audioHeader(), pcm)}),
        riff::typicalAvi("H264", 0x00FF),
        riff::typicalAvi("xvid", 0x0161),
        riff::typicalAvi("cvid", 0x0002),
        riff::typicalAvi("ZZZZ", 0x7777), // known to nobody
        riff::aviFile({riff::videoStreamList(riff::videoHeader("DX50"))}), // video only: a failing file
    };
}

void writeFiles(const fs::path& dir, std::size_t count)
{
    fs::create_directories(dir);
    const std::vector<riff::Bytes> sources = fixtures();
    for (std::size_t i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "film-%06zu.avi", i);
        const riff::Bytes& bytes = sources[i % sources.size()];
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<std::streamsize>(bytes.size()));
    }
}

struct Tool {
    std::string label;
    std::vector<std::string> command;
    int runs;
    std::vector<Measure> measures{};

    double median() const
    {
        std::vector<double> s;
        for (const Measure& m : measures)
            s.push_back(m.seconds);
        std::sort(s.begin(), s.end());
        const std::size_t n = s.size();
        return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
    }
    double min() const
    {
        return std::min_element(measures.begin(), measures.end(), [](auto& a, auto& b) { return a.seconds < b.seconds; })->seconds;
    }
    double max() const
    {
        return std::max_element(measures.begin(), measures.end(), [](auto& a, auto& b) { return a.seconds < b.seconds; })->seconds;
    }
};

int intArgument(const char* text, const char* name)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!end || *end || value <= 0 || value > 10'000'000) {
        std::fprintf(stderr, "bench_report_vs_peers: bad value for %s: %s\n", name, text);
        std::exit(2);
    }
    return static_cast<int>(value);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures show as they come
    int files = 10'000;
    int runs = 7;
    int peerRuns = 3;
    std::string report = KINOTELL_REPORT_BINARY;
    std::string keptDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "usage: bench_report_vs_peers [--files N] [--runs N] [--peer-runs N] [--report PATH] [--dir DIR]\n");
            return 2;
        }
        if (arg == "--files")
            files = intArgument(argv[++i], "--files");
        else if (arg == "--runs")
            runs = intArgument(argv[++i], "--runs");
        else if (arg == "--peer-runs")
            peerRuns = intArgument(argv[++i], "--peer-runs");
        else if (arg == "--report")
            report = argv[++i];
        else if (arg == "--dir")
            keptDir = argv[++i];
        else {
            std::fprintf(stderr, "bench_report_vs_peers: unknown option %s\n", arg.c_str());
            return 2;
        }
    }

    const riff::TempDir tmp;
    const fs::path top = keptDir.empty() ? tmp.path() : fs::path(keptDir);
    const fs::path all = top / "all";
    const fs::path tenth = top / "tenth";
    writeFiles(all, static_cast<std::size_t>(files));
    writeFiles(tenth, static_cast<std::size_t>(std::max(1, files / 10)));
    // A kept DIR from an earlier, bigger run would still hold its extra files.
    for (const auto& [dir, count] : {std::pair{all, files}, std::pair{tenth, std::max(1, files / 10)}}) {
        const auto held = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
        if (held != count) {
            std::fprintf(stderr, "bench_report_vs_peers: %s holds %td files, not %d: give an empty --dir\n",
                         dir.c_str(), held, count);
            return 2;
        }
    }
    std::printf("%d AVI files (%zu kinds) in %s\n", files, fixtures().size(), all.c_str());

    std::vector<Tool> tools = {
        {"(a) open-read-close baseline", {OPEN_READ_CLOSE_BINARY, all.string()}, runs},
        {"(b) kinotell-report --format json", {report, "--format", "json", all.string()}, runs},
    };
    const bool haveMediainfo = onPath("mediainfo");
    if (haveMediainfo)
        tools.push_back({"(c) mediainfo --Output=JSON", {"mediainfo", "--Output=JSON", all.string()}, peerRuns});

    for (Tool& tool : tools) { // warm the cache and the programs' pages
        const Measure warm = runQuiet(tool.command);
        if (warm.status != 0 && warm.status != 1) // the report exits 1 for its failing files
            std::fprintf(stderr, "warning: %s exited with status %d\n", tool.label.c_str(), warm.status);
    }
    const int rounds = std::max(runs, peerRuns);
    for (int round = 0; round < rounds; ++round)
        for (Tool& tool : tools)
            if (round < tool.runs)
                tool.measures.push_back(runQuiet(tool.command));

    std::printf("\n%-36s %5s %10s %10s %10s %12s\n", "tool", "runs", "median s", "min s", "max s", "files/s");
    for (const Tool& tool : tools)
        std::printf("%-36s %5zu %10.4f %10.4f %10.4f %12.0f\n", tool.label.c_str(), tool.measures.size(),
                    tool.median(), tool.min(), tool.max(), files / tool.median());
    if (!haveMediainfo)
        std::printf("(c) mediainfo: not installed (Debian package mediainfo), not measured\n");

    const Tool& a = tools[0];
    const Tool& b = tools[1];
    std::printf("\nb/a time ratio: %.2f (noise: %.2f to %.2f)   target: at most 2 on a warm cache\n",
                b.median() / a.median(), b.min() / a.max(), b.max() / a.min());
    if (haveMediainfo) {
        const Tool& c = tools[2];
        std::printf("c/b time ratio: %.1f (noise: %.1f to %.1f)   target: at least 50\n", c.median() / b.median(),
                    c.min() / b.max(), c.max() / b.min());
    }

    // What the report costs before its first file: loading its libraries.
    const fs::path empty = top / "empty";
    fs::create_directories(empty);
    Tool startup{"kinotell-report, empty directory", {report, "--format", "json", empty.string()}, runs};
    for (int round = 0; round < runs; ++round)
        startup.measures.push_back(runQuiet(startup.command));
    std::printf("kinotell-report start-up (empty directory): %.1f ms median (%.1f to %.1f); per file after it: "
                "%.2f us, against %.2f us per file for (a)\n",
                startup.median() * 1e3, startup.min() * 1e3, startup.max() * 1e3,
                (b.median() - startup.median()) / files * 1e6, a.median() / files * 1e6);

    const Measure small = runQuiet({report, "--format", "json", tenth.string()});
    const Measure large = runQuiet(b.command);
    std::printf("\npeak RSS of kinotell-report --format json: %d files %ld KB, %d files %ld KB (%+.2f KB per extra file)\n",
                std::max(1, files / 10), small.maxRssKb, files, large.maxRssKb,
                static_cast<double>(large.maxRssKb - small.maxRssKb) / (files - std::max(1, files / 10)));
    return 0;
}
