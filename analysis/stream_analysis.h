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
