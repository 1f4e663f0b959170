#pragma once
// Analyses one AVI file into the record that currentInfo designates.

#include "file_read.h"

#include <cstdint>
#include <span>

// 0 on success; -1 when the headers could not be read, -3 when the first
// stream is not video, -4 when the second is not audio. On failure
// lastErrorText holds the reason.
int AnalyseAviFile(const char* path);

// The same from a read of the file's start done earlier (see ReadAviHeadersFrom).
int AnalyseAviFileFrom(const char* path, const FileStart& file, std::span<const std::uint8_t> bytes);

// The same in two steps, for a caller that reads ahead while the codecs are
// not ready: ReadAviFileHeaders clears the record and reads its headers
// (no codec question asked; on failure lastErrorText holds the reason), and
// AnalyseAviStreams, given what it returned, finishes the record with the
// codecs' answers (on a failure of its own it sets lastErrorText; after a
// failed read it returns -1 and leaves lastErrorText alone). currentInfo
// designates the file's record in both steps.
int ReadAviFileHeaders(const char* path, const FileStart& file, std::span<const std::uint8_t> bytes);
int AnalyseAviStreams(int headers);
