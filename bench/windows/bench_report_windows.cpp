// kinotell-report.exe over two folders of N small files each: files the
// analysis takes whole (varied codes and tags, so the codec managers are
// asked) and files of the same size that fail before any codec question
// (no RIFF header). Prints the median, minimum and maximum of several runs
// of each, the files per second, and the ratio of the two medians: what
// the codec questions cost on top of listing, reading and writing.
//
//   bench_report_windows [--files N] [--runs N] [--jobs N] [--report PATH] [--dir DIR]

#include "riff_builder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <process.h>

namespace {

namespace fs = std::filesystem;

struct Options {
    int files = 20000;
    int runs = 5;
    std::optional<int> jobs;
    std::string report; // default: the build's kinotell-report.exe
    std::string dir;    // default: a temporary folder, removed at the end
};

[[noreturn]] void Usage(int status)
{
    std::fprintf(status == 0 ? stdout : stderr,
                 "usage: bench_report_windows [--files N] [--runs N] [--jobs N] [--report PATH] [--dir DIR]\n"
                 "  --files N      files in each folder (20000)\n"
                 "  --runs N       timed runs of each folder, after one untimed (5)\n"
                 "  --jobs N       passed on to the report\n"
                 "  --report PATH  the kinotell-report.exe to time (another build's gives the figures before a "
                 "change)\n"
                 "  --dir DIR      write the folders there and keep them (they are reused when complete)\n");
    std::exit(status);
}

int Positive(const char* name, const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value <= 0 || value > 10000000) {
        std::fprintf(stderr, "bench_report_windows: %s wants a positive number, not %s\n", name, text);
        std::exit(2);
    }
    return static_cast<int>(value);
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
        if (arg == "--files")
            options.files = Positive("--files", value);
        else if (arg == "--runs")
            options.runs = Positive("--runs", value);
        else if (arg == "--jobs")
            options.jobs = Positive("--jobs", value);
        else if (arg == "--report")
            options.report = value;
        else if (arg == "--dir")
            options.dir = value;
        else
            Usage(2);
    }
    if (options.report.empty()) // this program is bench\windows\ in the build folder
        options.report = (fs::path(argv[0]).parent_path() / ".." / ".." / "report" / "kinotell-report.exe").string();
    return options;
}

// Files the analysis takes whole, with codes and tags that the platform's
// managers know and do not know.
std::vector<riff::Bytes> ValidFiles()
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
        riff::typicalAvi("cvid", 0x0002),
        riff::aviFile({riff::videoStreamList(riff::videoHeader("mrle")), riff::audioStreamList(riff::audioHeader(), pcm)}),
        riff::typicalAvi("msvc", 0x0011),
        riff::typicalAvi("ZZZZ", 0x7777), // known to nobody
    };
}

void WriteFile(const fs::path& path, const riff::Bytes& bytes)
{
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::fprintf(stderr, "bench_report_windows: cannot write %s\n", path.string().c_str());
        std::exit(1);
    }
    std::fclose(file);
}

// count files in dir, unless it holds them already.
void WriteFolder(const fs::path& dir, int count, bool valid)
{
    fs::create_directories(dir);
    const auto existing = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    if (existing == count)
        return;
    const std::vector<riff::Bytes> kinds = ValidFiles();
    for (int i = 0; i < count; ++i) {
        riff::Bytes bytes = kinds[static_cast<std::size_t>(i) % kinds.size()];
        if (!valid)
            std::fill(bytes.begin(), bytes.begin() + 4, 'X'); // "Not a RIFF file"
        char name[32];
        std::snprintf(name, sizeof name, "film-%06d.avi", i);
        WriteFile(dir / name, bytes);
    }
}

// One run of the report, its output and messages to NUL; seconds from
// start to exit.
double TimeRun(const std::vector<std::string>& command)
{
    std::vector<const char*> argv;
    for (const std::string& arg : command)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    const int nul = _open("NUL", _O_WRONLY);
    const int out = _dup(1);
    const int err = _dup(2);
    _dup2(nul, 1);
    _dup2(nul, 2);
    const auto start = std::chrono::steady_clock::now();
    const intptr_t status = _spawnv(_P_WAIT, argv[0], argv.data());
    const auto end = std::chrono::steady_clock::now();
    _dup2(out, 1);
    _dup2(err, 2);
    _close(out);
    _close(err);
    _close(nul);
    if (status < 0 || status > 1) { // 1: some files failed, as the failing folder's all do
        std::fprintf(stderr, "bench_report_windows: %s ended with status %d\n", argv[0], static_cast<int>(status));
        std::exit(1);
    }
    return std::chrono::duration<double>(end - start).count();
}

struct Spread {
    double median, min, max;
};

Spread Measure(const Options& options, const fs::path& dir)
{
    std::vector<std::string> command = {options.report, "--format", "csv"};
    if (options.jobs)
        command.insert(command.end(), {"--jobs", std::to_string(*options.jobs)});
    command.push_back(dir.string());
    TimeRun(command); // the files into the cache, the program's start warmed up
    std::vector<double> times;
    for (int run = 0; run < options.runs; ++run)
        times.push_back(TimeRun(command));
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    return {median, times.front(), times.back()};
}

void Print(const char* what, const Spread& s, int files)
{
    std::printf("%-34s median %8.3f s  min %8.3f s  max %8.3f s  %9.0f files/s  %7.3f ms/file\n", what, s.median,
                s.min, s.max, files / s.median, 1000 * s.median / files);
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = Parse(argc, argv);
    std::optional<riff::TempDir> temporary;
    fs::path top;
    if (options.dir.empty()) {
        temporary.emplace();
        top = temporary->path();
    } else {
        top = options.dir;
    }
    const fs::path valid = top / "valid";
    const fs::path failing = top / "failing";
    WriteFolder(valid, options.files, true);
    WriteFolder(failing, options.files, false);

    std::printf("%s, %d files per folder, %d runs%s\n", options.report.c_str(), options.files, options.runs,
                options.jobs ? (", --jobs " + std::to_string(*options.jobs)).c_str() : "");
    const Spread validTimes = Measure(options, valid);
    Print("analysed (codecs asked)", validTimes, options.files);
    const Spread failingTimes = Measure(options, failing);
    Print("failing before the codec questions", failingTimes, options.files);
    std::printf("ratio analysed / failing (medians): %.2f\n", validTimes.median / failingTimes.median);
    return 0;
}
