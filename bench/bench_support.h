#pragma once
// What the benchmarks share: running a program quietly and timing it,
// medians with their spread, and writing a folder of small AVI files.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct Measure {
    double seconds = 0;
    double cpuSeconds = 0; // user and system time: steadier than the wall's on a busy machine
    long maxRssKb = 0;
    int status = -1;
    std::string output; // standard output, when asked for
};

// Runs command with standard error (and standard output, unless captured)
// sent to /dev/null, and times it from spawn to exit.
Measure RunQuiet(const std::vector<std::string>& command, bool captureOutput = false);

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};
Spread SpreadOf(std::vector<double> seconds);

// count small AVI files named film-000000.avi... in dir, copies of a few
// builder files with varied codecs (one of them fails its analysis).
void WriteAviFiles(const std::filesystem::path& dir, std::size_t count);
std::size_t AviFileKinds();

// Whether program is found on PATH.
bool OnPath(const char* program);

// A positive whole number for option name, or exit 2 with a message.
int PositiveArgument(const char* program, const char* name, const char* text);
// A comma-separated list of positive numbers.
std::vector<int> PositiveListArgument(const char* program, const char* name, const char* text);

} // namespace bench
