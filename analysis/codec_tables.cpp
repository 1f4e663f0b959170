/*
 * Finds names by linear search: the first matching row wins, and the end row answers for whatever
 * has no match.
 */
#include "codec_tables.h"

#include <iterator>

static_assert(std::size(videoCodecTable) == 41, "40 codes and the end row");
static_assert(std::size(audioFormatTable) == 27, "26 tags and the end row");

namespace {

char UpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameCodeIgnoringAsciiCase(const char* a, const char* b)
{
    // Testing only a for the zero is enough: a shorter b differs at its own zero, which ends the
    // loop before either string is overrun.
    while (*a != '\0' && UpperAscii(*a) == UpperAscii(*b)) {
        ++a;
        ++b;
    }
    return UpperAscii(*a) == UpperAscii(*b);
}

} // namespace

const char* LookupVideoCodecName(const char* code)
{
    for (const VideoCodecRow& row : videoCodecTable) {
        if (SameCodeIgnoringAsciiCase(row.code, code))
            return row.name;
        if (row.code[0] == '-')
            return row.name;
    }
    return videoCodecTable[std::size(videoCodecTable) - 1].name;
}

const char* LookupAudioFormatName(std::int32_t tag)
{
    for (const AudioFormatRow& row : audioFormatTable) {
        // The row's tag is widened rather than the argument narrowed, so 0x10001 does not match
        // 0x0001 and gives "Unknown".
        if (static_cast<std::int32_t>(row.tag) == tag)
            return row.name;
        if (row.tag == 0)
            return row.name;
    }
    return audioFormatTable[std::size(audioFormatTable) - 1].name;
}
