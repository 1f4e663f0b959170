#pragma once
// The two details lines shown for a file of the list, composed from its
// analysis record. Pure functions: the window's labels and the command-line
// report print the same texts.

#include "avi_info.h"

#include <optional>
#include <string>
#include <string_view>

// "supported" when the flag is nonzero, else "unsupported".
const char* SupportWord(LONG flag);

// A count of seconds split as signed 32-bit arithmetic: every division
// truncates toward zero and the remainders keep the sign, so -1 gives
// 0, 0, -1. Hours are not reduced to days.
struct DurationParts {
    int hours;
    int minutes;
    int seconds;
};
DurationParts SplitSeconds(LONG seconds);

// "Video : format %s (%s, %s), size = %ld * %ld , %d fps, %d:%02d:%02d";
// nothing when the record has no video code (videoFourCC empty).
std::optional<std::string> VideoDetailsLine(const AviInfo& info);
// The same with the code's bytes shown as fourCC says (the report escapes
// them as in its rows).
std::optional<std::string> VideoDetailsLine(const AviInfo& info, std::string_view fourCC);

// "Audio : %d stream(s), format 0x%04X (%s, %s), %s, %d:%02d:%02d";
// nothing when audioFormatTag is 0.
std::optional<std::string> AudioDetailsLine(const AviInfo& info);
