#pragma once
// The built-in names of video compressor codes and audio format tags.

#include <cstdint>

// The name of a four-character code, compared case-blind over ASCII letters;
// "Unknown" when the table has no row for it. Never null.
const char* LookupVideoCodecName(const char* code);

// The name of an audio format tag; "Unknown" when the table has no row for it.
const char* LookupAudioFormatName(std::int32_t tag);
