#include "details_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

__attribute__((format(printf, 1, 2))) std::string formatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list sizing;
    va_copy(sizing, args);
    const int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    return text;
}

// The record's texts are fixed-size buffers; never read past one.
template <std::size_t N>
int boundedLength(const char (&text)[N])
{
    return static_cast<int>(strnlen(text, N));
}

} // namespace

const char* SupportWord(LONG flag)
{
    return flag != 0 ? "supported" : "unsupported";
}

DurationParts SplitSeconds(LONG seconds)
{
    const int s = seconds;
    return {s / 3600, (s / 60) % 60, s - 60 * (s / 60)};
}

std::optional<std::string> VideoDetailsLine(const AviInfo& info)
{
    return VideoDetailsLine(info, std::string_view(info.videoFourCC, static_cast<std::size_t>(boundedLength(info.videoFourCC))));
}

std::optional<std::string> VideoDetailsLine(const AviInfo& info, std::string_view fourCC)
{
    if (info.videoFourCC[0] == '\0')
        return std::nullopt;
    const DurationParts d = SplitSeconds(info.videoSeconds);
    return formatText("Video : format %.*s (%.*s, %s), size = %ld * %ld , %d fps, %d:%02d:%02d",
                      static_cast<int>(fourCC.size()), fourCC.data(),
                      boundedLength(info.videoCodecName), info.videoCodecName, SupportWord(info.videoSupported),
                      static_cast<long>(info.width), static_cast<long>(info.height),
                      static_cast<int>(info.framesPerSecond), d.hours, d.minutes, d.seconds);
}

std::optional<std::string> AudioDetailsLine(const AviInfo& info)
{
    if (info.audioFormatTag == 0)
        return std::nullopt;
    const DurationParts d = SplitSeconds(info.audioSeconds);
    return formatText("Audio : %d stream(s), format 0x%04X (%.*s, %s), %.*s, %d:%02d:%02d",
                      static_cast<int>(info.audioStreamCount), static_cast<unsigned>(info.audioFormatTag),
                      boundedLength(info.audioCodecName), info.audioCodecName, SupportWord(info.audioSupported),
                      boundedLength(info.audioFormatText), info.audioFormatText, d.hours, d.minutes, d.seconds);
}
