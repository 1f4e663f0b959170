#pragma once
// kinotell-report's file report run in the test's own process, its standard
// output and error caught through POSIX descriptors, over the codec backend
// (and package finder) the test sets.

#include "riff_builder.h"
#include "windows_types.h"

#include <string>
#include <vector>

struct Captured {
    int status = -1;
    std::string out;
    std::string err;
};

// RunFileReport over dir with the arguments "-v" and "--format csv|json".
Captured Report(std::vector<std::string> args, const std::string& dir);

// An AVI file of a video stream with the code and an audio stream with the tag.
riff::Bytes VideoAudio(const char* code, WORD tag);
