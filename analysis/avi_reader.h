#pragma once
// Reads the first 12288 bytes of an AVI file into the record that
// currentInfo designates: the stream headers and the audio formats.

// 0 when at least one stream header was recorded, else -1 (cannot open),
// -2 (no byte read), -3 (not RIFF), -4 (not AVI), -5 (no stream header);
// on failure lastErrorText holds the reason.
int ReadAviHeaders(const char* path);
