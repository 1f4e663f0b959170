/*
 * Checks the exact wording of the one-line video and audio descriptions built from an AviInfo
 * record, and of the support phrase placed inside them. The tests fill a zeroed record, by the two
 * helpers or field by field, pass it to VideoDetailsLine or AudioDetailsLine and compare the whole
 * text, so a changed space or comma fails too. SupportText and SupportTextWithPackages are also
 * called directly, with tables of bit masks, view names and package names. The tests share no
 * state and can run in any order.
 */
#include "details_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Fills the video half of a record and leaves the audio half zero. The texts are copied with
// strcpy, so each must fit its array with its terminator: at most 4 characters for the code and 29
// for the name.
AviInfo videoRecord(const char* fourCC, const char* name, LONG supported, LONG width, LONG height, LONG fps,
                    LONG seconds)
{
    // The braces zero every field, so whatever a helper doesn't set reads as 0 or as empty text.
    AviInfo info{};
    std::strcpy(info.videoFourCC, fourCC);
    std::strcpy(info.videoCodecName, name);
    info.videoSupported = supported;
    info.width = width;
    info.height = height;
    info.framesPerSecond = fps;
    info.videoSeconds = seconds;
    return info;
}

// The audio counterpart, with the video half left zero. The same strcpy rule holds: at most 29
// characters for the name and 49 for the format text.
AviInfo audioRecord(LONG streams, LONG tag, const char* name, LONG supported, const char* format, LONG seconds)
{
    AviInfo info{};
    info.audioStreamCount = streams;
    info.audioFormatTag = tag;
    std::strcpy(info.audioCodecName, name);
    info.audioSupported = supported;
    std::strcpy(info.audioFormatText, format);
    info.audioSeconds = seconds;
    return info;
}

TEST(DetailsText, videoLine)
{
    struct Case {
        AviInfo info;
        const char* line;
    };
    // Seconds split into hours, minutes and seconds: 3725 = 1 * 3600 + 2 * 60 + 5 gives 1:02:05,
    // and hours run on past 99. Division truncates toward zero, so a negative length puts the sign
    // on each nonzero part: -3725 gives -1:-2:-5, and 0xFFFFFFFF, which is -1 as a LONG, gives
    // 0:00:-1. A flag of 7 reads as supported: nonzero is enough.
    const Case cases[] = {
        {videoRecord("XVID", "XviD MPEG-4", 1, 640, 480, 25, 3725),
         "Video : format XVID (XviD MPEG-4, supported), size = 640 * 480 , 25 fps, 1:02:05"},
        {videoRecord("DIV3", "DivX 3 Low-Motion", 0, 320, 240, 30, 0),
         "Video : format DIV3 (DivX 3 Low-Motion, unsupported), size = 320 * 240 , 30 fps, 0:00:00"},
        {videoRecord("MJPG", "Unknown", 7, 720, -576, 24, 3600),
         "Video : format MJPG (Unknown, supported), size = 720 * -576 , 24 fps, 1:00:00"},
        {videoRecord("cvid", "Cinepak", 1, 160, 120, 15, 100 * 3600),
         "Video : format cvid (Cinepak, supported), size = 160 * 120 , 15 fps, 100:00:00"},
        {videoRecord("XVID", "XviD MPEG-4", 1, 640, 480, 25, static_cast<LONG>(0xFFFFFFFFu)),
         "Video : format XVID (XviD MPEG-4, supported), size = 640 * 480 , 25 fps, 0:00:-1"},
        {videoRecord("XVID", "XviD MPEG-4", 1, 640, 480, 25, -3725),
         "Video : format XVID (XviD MPEG-4, supported), size = 640 * 480 , 25 fps, -1:-2:-5"},
    };
    // The functions return an optional; comparing it with a C string compares the characters, and
    // an empty optional counts as a mismatch.
    for (const Case& c : cases)
        EXPECT_EQ(VideoDetailsLine(c.info), c.line);
}

TEST(DetailsText, audioLine)
{
    struct Case {
        AviInfo info;
        const char* line;
    };
    // The tag is printed as at least four upper-case hex digits, and an empty format text keeps
    // its separators, hence ", ,". The lowest LONG, -2147483648, is -596523 hours with -848
    // seconds left, which are -14 minutes and -8 seconds.
    const Case cases[] = {
        {audioRecord(1, 0x55, "MPEG Layer-3", 1, "44100 Hz, 128 kbps, stereo", 59),
         "Audio : 1 stream(s), format 0x0055 (MPEG Layer-3, supported), 44100 Hz, 128 kbps, stereo, 0:00:59"},
        {audioRecord(2, 0x161, "Windows Media Audio", 0, "", 3600),
         "Audio : 2 stream(s), format 0x0161 (Windows Media Audio, unsupported), , 1:00:00"},
        {audioRecord(1, 0xA1B2, "Unknown", 0, "8000 Hz", 100 * 3600 + 61),
         "Audio : 1 stream(s), format 0xA1B2 (Unknown, unsupported), 8000 Hz, 100:01:01"},
        {audioRecord(1, 1, "PCM", 1, "", static_cast<LONG>(0x80000000u)),
         "Audio : 1 stream(s), format 0x0001 (PCM, supported), , -596523:-14:-8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioDetailsLine(c.info), c.line);
}

TEST(DetailsText, noLineWithoutVideoCodeOrAudioTag)
{
    // A stream count and a width are set, but the code stays empty and the tag 0: those two decide
    // whether there is a line, not the other fields.
    AviInfo info{};
    info.audioStreamCount = 1;
    info.width = 320;
    EXPECT_EQ(VideoDetailsLine(info), std::nullopt);
    EXPECT_EQ(AudioDetailsLine(info), std::nullopt);
}

TEST(DetailsText, unterminatedTextsAreNotReadPastTheirBuffers)
{
    // The memsets below fill each array to its last byte, leaving no terminator, so the reader has
    // to stop at the array's size.
    AviInfo info = videoRecord("XVID", "", 1, 1, 1, 1, 1);
    std::memset(info.videoFourCC, 'V', sizeof info.videoFourCC);
    std::memset(info.videoCodecName, 'n', sizeof info.videoCodecName);
    info.audioFormatTag = 1;
    std::memset(info.audioCodecName, 'a', sizeof info.audioCodecName);
    std::memset(info.audioFormatText, 'f', sizeof info.audioFormatText);
    // The expected lengths, 5 and 30 here and 30 and 50 below, are the full array sizes; resizing
    // a field means changing them.
    EXPECT_EQ(VideoDetailsLine(info), "Video : format VVVVV (" + std::string(30, 'n')
                                          + ", supported), size = 1 * 1 , 1 fps, 0:00:01");
    EXPECT_EQ(AudioDetailsLine(info), "Audio : 0 stream(s), format 0x0001 (" + std::string(30, 'a') + ", unsupported), "
                                          + std::string(50, 'f') + ", 0:00:00");
}

// With several codec views the support word names the views where they
// differ; where they agree, and always with one view, it reads as ever.
TEST(DetailsText, theSupportWordNamesTheViewsOnlyWhereTheyDiffer)
{
    const std::vector<std::string> two = {"64-bit programs", "32-bit programs"};
    const std::vector<std::string> three = {"A programs", "B programs", "C programs"};
    struct Case {
        LONG flag;
        DWORD views;
        DWORD unknown;
        std::vector<std::string> programs;
        const char* text;
    };
    // Bit i of views and unknown stands for programs[i]: 5 is 0b101, so A and C, and 6 is 0b110,
    // so B and C. "only" is dropped as soon as some view is unknown.
    const Case cases[] = {
        {1, 2, 0, two, "supported by 32-bit programs only"},
        {1, 1, 0, two, "supported by 64-bit programs only"},
        {1, 3, 0, two, "supported"},
        {0, 0, 0, two, "unsupported"},
        {1, 1, 2, two, "supported by 64-bit programs, unknown for 32-bit programs"},
        {0, 0, 2, two, "unsupported, unknown for 32-bit programs"},
        {0, 0, 3, two, "unsupported"}, // nothing could be asked: as with one view
        {1, 5, 0, three, "supported by A and C programs only"}, // names ending alike share their last word
        {1, 1, 6, three, "supported by A programs, unknown for B and C programs"},
        {1, 0, 0, {"FFmpeg"}, "supported"}, // one view: the flag alone
        {0, 1, 1, {}, "unsupported"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SupportText(c.flag, c.views, c.unknown, c.programs), c.text);
}

// Windows' views: a stack by its name alone where every bitness of it agrees
// (or the system has one bitness), the bitness only where they differ.
TEST(DetailsText, theSupportWordNamesWholeStacksAndBitnessOnlyWhereItMatters)
{
    const std::vector<std::string> one = {"64-bit Video for Windows players", "64-bit Media Foundation players",
                                          "64-bit DirectShow players"};
    // Bits 0 to 2 are the 64-bit views and bits 3 to 5 the 32-bit ones, with the stacks in the
    // same order, so stack s owns bits s and s + 3.
    std::vector<std::string> both = one;
    for (const char* stack : {"Video for Windows", "Media Foundation", "DirectShow"})
        both.push_back(std::string("32-bit ") + stack + " players");
    struct Case {
        DWORD views;
        DWORD unknown;
        const std::vector<std::string>& programs;
        const char* text;
    };
    // 0b010010 sets bits 1 and 4, both halves of Media Foundation, so no bitness is named;
    // 0b000010 sets bit 1 alone, so "64-bit" appears. In 0b101100, DirectShow is whole (bits 2 and
    // 5) while Video for Windows has just bit 3.
    const Case cases[] = {
        {0b010, 0, one, "supported by Media Foundation players only"},
        {0b110, 0, one, "supported by Media Foundation and DirectShow players only"},
        {0b101, 0, one, "supported by Video for Windows and DirectShow players only"},
        {0b001, 0b010, one, "supported by Video for Windows players, unknown for Media Foundation players"},
        {0b010010, 0, both, "supported by Media Foundation players only"},
        {0b000010, 0, both, "supported by 64-bit Media Foundation players only"},
        {0b101101, 0, both, "supported by Video for Windows and DirectShow players only"},
        {0b101100, 0, both, "supported by DirectShow and 32-bit Video for Windows players only"},
        {0b001010, 0, both,
         "supported by 64-bit Media Foundation and 32-bit Video for Windows players only"},
    };
    // The mask is printed in decimal on failure: 0b010010 shows as 18.
    for (const Case& c : cases)
        EXPECT_EQ(SupportText(1, c.views, c.unknown, c.programs), c.text) << c.views;
}

// A codec no view has names the packages that would add it, in a plain
// English list; with none the line reads as ever.
TEST(DetailsText, theSupportTextNamesThePackagesThatWouldAddAMissingCodec)
{
    struct Case {
        std::vector<std::string> packages;
        const char* text;
    };
    const Case cases[] = {
        {{}, "unsupported"},
        {{"gstreamer1.0-plugins-ugly"}, "not supported; gstreamer1.0-plugins-ugly would add it"},
        {{"a", "b"}, "not supported; a or b would add it"},
        {{"a", "b", "c"}, "not supported; a, b or c would add it"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SupportTextWithPackages("unsupported", c.packages), c.text);

    AviInfo info{};
    // Five bytes: the four characters and the terminator.
    std::memcpy(info.videoFourCC, "mpg2", 5);
    info.audioFormatTag = 0x2000;
    const std::vector<std::string> ugly = {"gstreamer1.0-plugins-ugly"};
    // The support flags are still 0, so the package phrase replaces "unsupported" inside the
    // parentheses; the empty codec name leaves the leading comma.
    EXPECT_EQ(VideoDetailsLine(info, std::span<const std::string>(), ugly),
              "Video : format mpg2 (, not supported; gstreamer1.0-plugins-ugly would add it), size = 0 * 0 , 0 fps, 0:00:00");
    EXPECT_EQ(AudioDetailsLine(info, {}, ugly), "Audio : 0 stream(s), format 0x2000 (, not supported; "
                                                "gstreamer1.0-plugins-ugly would add it), , 0:00:00");
}

} // namespace
