#pragma once
// What the Windows benchmarks share: folders of small AVI files, a timed run
// of another program, and the median with minimum and maximum of the runs.

#include <filesystem>
#include <string>
#include <vector>

namespace bench_windows {

// A positive number given for an option; exits with status 2 otherwise.
int Positive(const char* program, const char* name, const char* text);

// count files in dir, unless it holds them already: files the analysis takes
// whole (codes and tags that the platform's managers know and do not know),
// or, when !valid, files of the same size that fail before any codec
// question (no RIFF header). Named film-000000.avi on.
void WriteFolder(const std::filesystem::path& dir, int count, bool valid);

// One run of a program, its output and messages to NUL; seconds from start
// to exit. Exits when the program ends with a status above 1 (1: some files
// failed).
double TimeRun(const std::vector<std::string>& command);

struct Spread {
    double median, min, max;
};
Spread SpreadOf(std::vector<double> times);

} // namespace bench_windows
