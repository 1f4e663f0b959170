#pragma once
// A scanned folder of good and failing files, for the window's tests on
// every system: each file's bytes, and the row and box it gives with
// ScanCaseCodecs() installed (XVID in xvid.dll; the MP3 tag 0x0055, named
// "MPEG Layer-3", in a driver "L3"; nothing else).

#include "fake_codec_backend.h"
#include "riff_builder.h"

#include <string>
#include <vector>

struct ScanCase {
    std::string fileName;
    riff::Bytes bytes;
    int icon;                           // the row's support picture
    std::vector<std::string> subItems;  // video codec, audio codec, as far as the row has them
    int error;                          // the analysis' code: 0, or a box "Opening error ..."
    std::string reason;                 // the box's reason, after the path
};

// The box a failing case gives for the path.
std::string ScanCaseBox(const ScanCase& file, const std::string& path);

FakeCodecBackend ScanCaseCodecs();
// In the order the rows stand after the scan (by file name).
std::vector<ScanCase> ScanCases();
