#pragma once
// The part every seed writer shares: the corpus directory named on its
// command line, and one file per seed written into it.

#include <cstdint>
#include <utility>
#include <vector>

using Seed = std::pair<const char*, std::vector<std::uint8_t>>;

// Writes each seed to a file of its name in the directory argv names
// (created if missing). The exit status for main: 0, 1 when a file cannot
// be written, 2 for a wrong command line.
int WriteSeedFiles(int argc, char** argv, const std::vector<Seed>& seeds);
