#pragma once
// Reads the first 12288 bytes of an AVI file into the record that
// currentInfo designates: the stream headers and the audio formats.

#include "file_read.h"

#include <cstdint>
#include <span>

// 0 when at least one stream header was recorded, else -1 (cannot open, or
// not a regular file), -2 (no byte read), -3 (not RIFF), -4 (not AVI),
// -5 (no stream header); on failure lastErrorText holds the reason and the
// record is left as it was. currentInfo must designate a record whose
// streams, waveFormats and audioStreamCount are zero. A file shorter than
// its RIFF header says is reported in a message box and read as usual.
// lastOpenError tells why the file could not be opened (a FileReadError,
// fileReadOk when it was opened).
int ReadAviHeaders(const char* path);

// The same, from a read of the file done earlier: file is what
// ReadFileStart gave for path, bytes the file.n bytes it read. ReadAviHeaders
// is ReadFileStart followed by this.
int ReadAviHeadersFrom(const char* path, const FileStart& file, std::span<const std::uint8_t> bytes);

extern int lastOpenError;
