// Start-up: kinotell-report --help, and the time from spawning the window
// program to its first painted window, with FFmpeg linked in (as before) and
// with FFmpeg loaded after the window is shown (as now). Interleaved runs;
// medians, min and max. Not part of the tests: it prints figures.

#include "bench_support.h"

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* program = "bench_startup";
constexpr const char* usageText =
    "usage: bench_startup [--runs N] [--report PATH]...\n"
    "\n"
    "  --runs N        timed runs of each (30)\n"
    "  --report PATH   a kinotell-report whose --help to time besides this build's;\n"
    "                  repeat for several\n"
    "  -h, --help      show this help\n"
    "\n"
    "The window programs run offscreen unless QT_QPA_PLATFORM names a platform.\n"
    "A window program that prints no time ends the benchmark with status 1.\n";

long long MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

struct Subject {
    std::string label;
    std::vector<std::string> command;
    bool window = false;
    std::vector<double> seconds{};
};

double RunOnce(const Subject& subject)
{
    if (!subject.window)
        return bench::RunQuiet(subject.command).seconds;
    std::vector<std::string> command = subject.command;
    command.push_back(std::to_string(MonotonicNs()));
    const bench::Measure measure = bench::RunQuiet(command, true);
    const std::size_t at = measure.output.find("first window ms: ");
    if (at == std::string::npos) {
        // The time to a failure is no start-up time: no figure rather than a wrong one.
        std::fprintf(stderr, "%s: %s printed no time (status %d)\n", program, subject.label.c_str(), measure.status);
        std::exit(1);
    }
    return std::strtod(measure.output.c_str() + at + 17, nullptr) / 1e3;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // the window needs no display unless one is asked for
    int runs = 30;
    std::vector<Subject> subjects = {{"kinotell-report --help (this build)", {KINOTELL_REPORT_BINARY, "--help"}}};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(usageText, stdout);
            return 0;
        }
        if (i + 1 >= argc || (arg != "--runs" && arg != "--report")) {
            std::fprintf(stderr, "%s: bad option %s\n%s", program, arg.c_str(), usageText);
            return 2;
        }
        if (arg == "--runs")
            runs = bench::PositiveArgument(program, "--runs", argv[++i]);
        else
            subjects.push_back({std::string("kinotell-report --help (") + argv[i + 1] + ")", {argv[i + 1], "--help"}}),
                ++i;
    }
    subjects.push_back({"first window, FFmpeg linked in", {FIRST_WINDOW_LINKED_BINARY}, true});
    subjects.push_back({"first window, FFmpeg loaded after", {FIRST_WINDOW_LOADED_BINARY}, true});

    for (Subject& subject : subjects) // warm the pages of the programs and libraries
        RunOnce(subject);
    for (int round = 0; round < runs; ++round)
        for (Subject& subject : subjects)
            subject.seconds.push_back(RunOnce(subject));

    std::printf("%-60s %5s %10s %10s %10s\n", "start-up", "runs", "median ms", "min ms", "max ms");
    for (const Subject& subject : subjects) {
        const bench::Spread s = bench::SpreadOf(subject.seconds);
        std::printf("%-60s %5zu %10.2f %10.2f %10.2f\n", subject.label.c_str(), subject.seconds.size(), s.median * 1e3,
                    s.min * 1e3, s.max * 1e3);
    }
    return 0;
}
