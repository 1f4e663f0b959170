// kinotell-report.exe over two folders of N small files each: files the
// analysis takes whole (varied codes and tags, so the codec managers are
// asked) and files of the same size that fail before any codec question
// (no RIFF header). Prints the median, minimum and maximum of several runs
// of each, the files per second, and the ratio of the two medians: what
// the codec questions cost on top of listing, reading and writing.
//
//   bench_report_windows [--files N] [--runs N] [--jobs N] [--report PATH] [--dir DIR]

#include "bench_windows_support.h"
#include "riff_builder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace bench_windows;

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
            options.files = Positive("bench_report_windows", "--files", value);
        else if (arg == "--runs")
            options.runs = Positive("bench_report_windows", "--runs", value);
        else if (arg == "--jobs")
            options.jobs = Positive("bench_report_windows", "--jobs", value);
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
    return SpreadOf(times);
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
