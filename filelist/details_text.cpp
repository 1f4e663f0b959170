/*
 * Turns an analysis record into the video and audio details lines. Each line function returns
 * nothing when the record has no such stream; otherwise it splits the duration, builds the support
 * wording with SupportText, lets SupportTextWithPackages replace that wording when packages are
 * given, and formats the result. SupportText reduces two bit masks, the views that have the codec
 * and the views that could not be asked, to a phrase, with NamesOf turning the masks into program
 * names. No state is kept between calls.
 */
#include "details_text.h"

#include "codec_backend.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Formats in two passes, the first only measuring. The format attribute makes the compiler check
// the arguments against the format string.
__attribute__((format(printf, 1, 2))) std::string formatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list sizing;
    // The measuring pass uses up its va_list, so it works on a copy and args stays fresh for the
    // second pass.
    va_copy(sizing, args);
    const int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        // The size includes the terminating zero, which lands on the string's own terminator; with
        // only text.size() the last character would be cut off.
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

// "a", "a and b", "a, b and c" (with "or": "a, b or c").
template <typename Names>
std::string Listed(const Names& names, const char* last = " and ")
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The last name is joined by the closing word, the others by a comma: for three names, i =
        // 1 adds ", " and i = 2 adds " and ".
        if (i > 0)
            text += i + 1 == names.size() ? last : ", ";
        text += names[i];
    }
    return text;
}

// The programs of the views, a stack named whole where all its views are
// there; names that end in the same word share it: "Media Foundation and
// DirectShow players".
std::string NamesOf(DWORD views, std::span<const std::string> programs)
{
    std::vector<std::string> names = GroupedViewNames(views, programs);
    if (names.size() < 2)
        return Listed(names);
    const std::string& first = names.front();
    // For a name without a space, find_last_of gives npos, and npos + 1 wraps to 0, so the whole
    // name is the last word. The size test below then keeps the names unshortened.
    const std::string lastWord = first.substr(first.find_last_of(' ') + 1);
    for (const std::string& name : names)
        if (name.size() <= lastWord.size() + 1 || !name.ends_with(" " + lastWord))
            return Listed(names);
    // Every name but the last loses the shared word and the space before it: "DirectShow players"
    // drops 7 + 1 characters.
    for (std::size_t i = 0; i + 1 < names.size(); ++i)
        names[i].resize(names[i].size() - lastWord.size() - 1);
    return Listed(names);
}

} // namespace

const char* SupportWord(LONG flag)
{
    return flag != 0 ? "supported" : "unsupported";
}

std::string SupportText(LONG flag, DWORD views, DWORD viewsUnknown, std::span<const std::string> programs)
{
    if (programs.size() < 2 || programs.size() > 32)
        return SupportWord(flag);
    // Shifting a 32-bit value by 32 is undefined, so 32 programs get their full mask directly. Two
    // programs give (1 << 2) - 1 = 3.
    const DWORD all = programs.size() == 32 ? ~DWORD{0} : (DWORD{1} << programs.size()) - 1;
    views &= all;
    // Bits beyond the named programs are dropped, and a view known to have the codec no longer
    // counts as unknown. With all = 3, views = 1 and viewsUnknown = 3, only bit 1 stays unknown.
    viewsUnknown &= all & ~views;
    if (viewsUnknown == 0 && (views == 0 || views == all))
        return SupportWord(flag);
    // When no view could be asked there is no difference to name, so the flag alone decides.
    if (viewsUnknown == all)
        return SupportWord(flag);
    // Here some views have the codec and some do not, since none and all were handled above: views
    // = 1 of all = 3 names the first program only.
    if (viewsUnknown == 0)
        return "supported by " + NamesOf(views, programs) + " only";
    const std::string unknown = ", unknown for " + NamesOf(viewsUnknown, programs);
    if (views == 0)
        return SupportWord(flag) + unknown;
    return "supported by " + NamesOf(views, programs) + unknown;
}

std::string SupportTextWithPackages(std::string support, std::span<const std::string> packages)
{
    // Packages replace the support text entirely, so callers must pass them only for a codec that
    // no view supports.
    if (packages.empty())
        return support;
    return "not supported; " + Listed(packages, " or ") + " would add it";
}

DurationParts SplitSeconds(LONG seconds)
{
    const int s = seconds;
    // For 3725 seconds: 3725 / 3600 = 1, 62 % 60 = 2 and 3725 - 60 * 62 = 5, shown as 1:02:05.
    return {s / 3600, (s / 60) % 60, s - 60 * (s / 60)};
}

std::optional<std::string> VideoDetailsLine(const AviInfo& info, std::span<const std::string> programs,
                                            std::span<const std::string> packages)
{
    const std::string_view fourCC(info.videoFourCC, static_cast<std::size_t>(boundedLength(info.videoFourCC)));
    return VideoDetailsLine(info, fourCC, programs, packages);
}

std::optional<std::string> VideoDetailsLine(const AviInfo& info, std::string_view fourCC,
                                            std::span<const std::string> programs,
                                            std::span<const std::string> packages)
{
    // The record's own code decides whether there is a video line, not the fourCC text passed in
    // for display.
    if (info.videoFourCC[0] == '\0')
        return std::nullopt;
    const DurationParts d = SplitSeconds(info.videoSeconds);
    const std::string support = SupportTextWithPackages(
        SupportText(info.videoSupported, info.videoViews, info.videoViewsUnknown, programs), packages);
    // Texts go in as %.*s with explicit lengths, because neither a string_view nor a completely
    // filled record field ends in a zero.
    return formatText("Video : format %.*s (%.*s, %s), size = %ld * %ld , %d fps, %d:%02d:%02d",
                      static_cast<int>(fourCC.size()), fourCC.data(),
                      boundedLength(info.videoCodecName), info.videoCodecName, support.c_str(),
                      static_cast<long>(info.width), static_cast<long>(info.height),
                      static_cast<int>(info.framesPerSecond), d.hours, d.minutes, d.seconds);
}

std::optional<std::string> AudioDetailsLine(const AviInfo& info, std::span<const std::string> programs,
                                            std::span<const std::string> packages)
{
    if (info.audioFormatTag == 0)
        return std::nullopt;
    const DurationParts d = SplitSeconds(info.audioSeconds);
    const std::string support = SupportTextWithPackages(
        SupportText(info.audioSupported, info.audioViews, info.audioViewsUnknown, programs), packages);
    return formatText("Audio : %d stream(s), format 0x%04X (%.*s, %s), %.*s, %d:%02d:%02d",
                      static_cast<int>(info.audioStreamCount), static_cast<unsigned>(info.audioFormatTag),
                      boundedLength(info.audioCodecName), info.audioCodecName, support.c_str(),
                      boundedLength(info.audioFormatText), info.audioFormatText, d.hours, d.minutes, d.seconds);
}
