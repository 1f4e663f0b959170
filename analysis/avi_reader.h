#pragma once
// Reads the first 12288 bytes of an AVI file into the record that
// currentInfo designates: the stream headers and the audio formats.

// 0 when at least one stream header was recorded, else -1 (cannot open, or
// not a regular file), -2 (no byte read), -3 (not RIFF), -4 (not AVI),
// -5 (no stream header); on failure lastErrorText holds the reason and the
// record is left as it was. currentInfo must designate a record whose
// streams, waveFormats and audioStreamCount are zero. A file shorter than
// its RIFF header says is reported in a message box and read as usual.
int ReadAviHeaders(const char* path);
