/*
 * Pins down the two codec name lookups and the tables behind them. The case lists check names as
 * text, including near misses that must give "Unknown", while the other checks compare addresses
 * to show that a lookup returns the table's own row. A miss gives the name in the last row, so
 * that row must stay at the end.
 */
#include "codec_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

namespace {

TEST(CodecTables, videoNamesIgnoreTheCaseOfAsciiLettersOnly)
{
    struct Case {
        std::string code;
        const char* name;
    };
    // The odd bytes catch careless folding. Dropping the top bit of 0xC4 gives 0x44, "D", and
    // would turn that code into CVID; setting bit 0x20 in 0x10 gives 0x30, "0", and would turn the
    // other into IV50.
    const Case cases[] = {
        {"CVID", "Radius Cinepak"},
        {"cvid", "Radius Cinepak"},
        {"divx", "DivXNetworks Divx"},
        {"dIvX", "DivXNetworks Divx"},
        {"dib ", "MS Bitmap"},
        {"DIB", "Unknown"}, // the blank is part of the code
        {"DIB  ", "Unknown"},
        {"rgb ", "Uncompressed"},
        {"", "Unknown"}, // a handler of four zero bytes
        {"UYVY", "Unknown"},
        {"UYUY", "MS UYVY"},
        {"YUY2", "MS UYVY"},
        {"I420", "MS ICM H.263"},
        {"M263", "MS ICM H.263"},
        {"MSVC", "Microsoft Video 1"},
        {"WHAM", "Microsoft Video 1"},
        {"XMPG", "Editable MPEG"},
        {"xmpg", "Editable MPEG"},
        {"DIV4", "DivX ;-) MPEG-4 (Fast-Motion)"},
        {"-", "Unknown"},
        {"XVI", "Unknown"},
        {"XVIDX", "Unknown"},
        {"CVI\xc4", "Unknown"},   // a byte above 127 is not mapped
        {"IV5\x10", "Unknown"},   // nor is any byte outside a to z
        {"iv50", "Intel Indeo R5.1"},
        {"iV31", "Intel Indeo R3.1"},
        {"m\xc4pg", "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(LookupVideoCodecName(c.code.c_str()), c.name);
    }
}

TEST(CodecTables, videoLookupReturnsTheRowItselfAndUnknownFromTheEndRow)
{
    // Compares pointers, not text, so a copy of the name would fail. The index is fixed: a row
    // inserted before XVID means changing 36 here.
    EXPECT_EQ(LookupVideoCodecName("XVID"), videoCodecTable[36].name);
    EXPECT_EQ(LookupVideoCodecName("ZZZZ"), videoCodecTable[std::size(videoCodecTable) - 1].name);
    EXPECT_STREQ(videoCodecTable[std::size(videoCodecTable) - 1].code, "-");
    // Each name fills its 30-character field with zero bytes after the text.
    for (const VideoCodecRow& row : videoCodecTable)
        for (std::size_t i = std::strlen(row.name); i < sizeof row.name; ++i)
            EXPECT_EQ(row.name[i], '\0') << row.code;
}

TEST(CodecTables, audioNamesMatchTheExactTag)
{
    struct Case {
        // Wider than the 16-bit tags so that out-of-range values can be tried: 0x10055 has the low
        // half 0x0055 and would pass for MP3 if cut to 16 bits.
        std::int32_t tag;
        const char* name;
    };
    const Case cases[] = {
        {0x0001, "MS PCM"},
        {0x0003, "Unknown"},
        {0x0055, "MP3 Audio Layer"},
        {0x0161, "Windows Media Audio V2"},
        {0x674F, "Ogg Vorbis (mode 1)"},
        {0x6751, "Ogg Vorbis (mode 3)"},
        {0x6752, "Unknown"},
        {0x676E, "Unknown"},
        {0x676F, "Ogg Vorbis (mode 1+)"},
        {0x6771, "Ogg Vorbis (mode 3+)"},
        {0xFFFE, "Extensible"},
        {0xFFFF, "Unknown"},
        {0, "Unknown"},
        {0x10055, "Unknown"}, // no masking to 16 bits
        {-2, "Unknown"},      // 0xFFFE is not sign-extended
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_STREQ(LookupAudioFormatName(c.tag), c.name);
    }
    EXPECT_EQ(LookupAudioFormatName(0x0003), audioFormatTable[std::size(audioFormatTable) - 1].name);
}

} // namespace
