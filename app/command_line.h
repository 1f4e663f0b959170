#pragma once
// The command line of the window program: the paths it opens at start, as a
// file manager's "Open With" passes them, and --help and --version.

#include <string>
#include <vector>

struct WindowCommandLine {
    enum class Outcome { Run, Help, Version, UsageError };
    Outcome outcome = Outcome::Run;
    std::vector<std::string> paths; // absolute, in the order given
    std::string error;               // on UsageError, what was wrong
};

// Reads argv; a relative path is made absolute against the current
// directory, as the file dialog gives it, and ".." taken as the system takes
// it (AbsolutePath, paths.h). "--" ends the options, so that a
// path may begin with '-'.
WindowCommandLine ParseWindowCommandLine(int argc, char** argv);

extern const char* const windowUsageText;
