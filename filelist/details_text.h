#pragma once
// The two details lines shown for a file of the list, composed from its
// analysis record. Pure functions: the window's labels and the command-line
// report print the same texts.

#include "avi_info.h"

#include <optional>
#include <span>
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

// The support word of one codec, naming the views where they differ, each
// by the name in programs (view i at i, "32-bit programs"): "supported by
// 32-bit programs only" when some views have it and the others do not;
// "supported by 64-bit programs, unknown for 32-bit programs" or
// "unsupported, unknown for 32-bit programs" when some could not be asked.
// SupportWord(flag) when every view gives the same answer, and always with
// fewer than two views.
std::string SupportText(LONG flag, DWORD views, DWORD viewsUnknown, std::span<const std::string> programs);

// The support text of a codec that no view has, naming the packages that
// would add it: "not supported; a would add it", "...; a or b would add it",
// "...; a, b or c would add it", in the order given. support as it is
// when there are none.
std::string SupportTextWithPackages(std::string support, std::span<const std::string> packages);

// "Video : format %s (%s, %s), size = %ld * %ld , %d fps, %d:%02d:%02d",
// with the SupportText of the views named in programs, and the packages
// that would add an unsupported codec; nothing when the record has no
// video code (videoFourCC empty).
std::optional<std::string> VideoDetailsLine(const AviInfo& info, std::span<const std::string> programs = {},
                                            std::span<const std::string> packages = {});
// The same with the code's bytes shown as fourCC says (the report escapes
// them as in its rows).
std::optional<std::string> VideoDetailsLine(const AviInfo& info, std::string_view fourCC,
                                            std::span<const std::string> programs,
                                            std::span<const std::string> packages = {});

// "Audio : %d stream(s), format 0x%04X (%s, %s), %s, %d:%02d:%02d";
// nothing when audioFormatTag is 0.
std::optional<std::string> AudioDetailsLine(const AviInfo& info, std::span<const std::string> programs = {},
                                            std::span<const std::string> packages = {});
