#pragma once
// Parsing of an AVI file's header window: pure functions over the bytes
// already read, no I/O.

#include "avi_info.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The reader looks at no more than the first 12 KB of a file.
inline constexpr std::size_t aviHeaderWindowSize = 12288;

enum AviHeaderResult : int {
    aviHeadersOk = 0,
    aviErrorOnOpening = -1,
    aviFileTooSmall = -2,
    aviNotRiff = -3,
    aviNotAvi = -4,
    aviNoStreams = -5,
};

// The reason text copied to lastErrorText for a failure; empty for success.
const char* AviHeaderReasonText(int result);

struct AviSignatureCheck {
    int result;      // aviHeadersOk, aviFileTooSmall, aviNotRiff or aviNotAvi
    bool incomplete; // the RIFF header says the file is longer than it is
};

// Tests the RIFF and AVI signatures, and whether fileLength falls short of
// the RIFF size plus 8. incomplete is only meaningful once "RIFF" matched.
AviSignatureCheck CheckAviSignatures(std::span<const std::uint8_t> window, std::uint64_t fileLength);

// Scans the window from offset 12 for stream headers and records up to three
// of them, with the audio format of each audio stream and the frame size of
// a first video stream's format, into record. Writes streams, waveFormats,
// audioStreamCount and videoFormatFrame only, and nothing when no stream
// header is found. Returns aviHeadersOk or aviNoStreams.
int ScanStreamHeaders(std::span<const std::uint8_t> window, AviInfo& record);

// Both steps in order, as the reader runs them.
struct AviHeaderParse {
    int result;
    bool incomplete; // show the completeness warning
};
AviHeaderParse ParseAviHeaderWindow(std::span<const std::uint8_t> window, std::uint64_t fileLength, AviInfo& record);
