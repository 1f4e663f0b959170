/*
 * Pins down the two codec name tables and the lookups over them. The lookups are first tried with
 * chosen codes and tags, including near misses, and then each table is compared row by row with a
 * second, hand-written copy. Both tables finish with a row named "Unknown", whose name is the
 * answer for anything not found. A change to a table therefore has to be made in the expected rows
 * here too, at the same position.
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
    // The odd bytes are picked to catch shortcuts in the case folding. 0xC4 is 'D' (0x44) with the
    // top bit set, so dropping that bit would turn "CVI\xc4" into CVID. 0x10 is '0' (0x30) less
    // 0x20, so subtracting 0x20 from every byte would make "IV50" and "IV5\x10" equal.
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
    // Both sides are character arrays, so EXPECT_EQ compares addresses, not text: the lookup must
    // return the table's own storage. Index 36 is the XVID row and shifts if a row is added or
    // removed before it.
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
        std::int32_t tag;
        const char* name;
    };
    // The tag is passed as a signed 32-bit number and compared at full width. 0x10055 and -2 have
    // the low 16 bits of the listed tags 0x0055 and 0xFFFE, yet neither may match.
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

// A whole fixed-width field, its zero bytes included.
template <std::size_t N>
std::string Field(const char (&field)[N])
{
    // The length is given because building a string from the pointer alone would stop at the first
    // zero byte and hide whatever follows it.
    return std::string(field, N);
}

// A text as a field of N bytes holds it: the text, then zero bytes.
template <std::size_t N>
std::string Field(const char* text)
{
    // This overload is chosen by writing N out, as in Field<sizeof VideoCodecRow::code>(text),
    // since N can't be deduced from a pointer. A real field goes to the overload above, which
    // takes N from the array.
    std::string field(text);
    field.resize(N, '\0');
    return field;
}

// The two tables row by row, as the program's vocabulary defines them: code
// or tag, name, order and end row. Each field is compared whole, so a name
// cut short or a stray byte after the zero shows too.
TEST(CodecTables, videoTableHoldsEveryRowInOrder)
{
    struct Row {
        const char* code;
        const char* name;
    };
    // The order is compared as well, and it is not strictly alphabetical: XMPG stands after YUV9.
    // Names may repeat, as for MSVC and WHAM, but codes may not.
    const Row expected[] = {
        {"CVID", "Radius Cinepak"},
        {"CYUV", "Creative CYUV"},
        {"DIB ", "MS Bitmap"},
        {"DIV1", "Divx V1"},
        {"DIV2", "Divx V2"},
        {"DIV3", "DivX ;-) MPEG-4 (Low-Motion)"},
        {"DIV4", "DivX ;-) MPEG-4 (Fast-Motion)"},
        {"DIVX", "DivXNetworks Divx"},
        {"DMB1", "Morgan M. M-JPEG V2"},
        {"DX50", "OpenDivx V5"},
        {"FVFW", "FF MPEG4"},
        {"I420", "MS ICM H.263"},
        {"IJPG", "Intergraph JPEG"},
        {"IV31", "Intel Indeo R3.1"},
        {"IV32", "Intel Indeo R3.2"},
        {"IV41", "Intel Indeo R4.1"},
        {"IV50", "Intel Indeo R5.1"},
        {"IYUV", "Intel YUV"},
        {"JPEG", "JPEG"},
        {"M261", "MS ICM H.261"},
        {"M263", "MS ICM H.263"},
        {"MJPG", "Motion JPEG"},
        {"MP41", "MS MPEG4 V1"},
        {"MP42", "MS MPEG4 V2"},
        {"MP43", "MS MPEG4 V3"},
        {"MPG4", "MS MPEG4 Standard"},
        {"MRLE", "MS RLE"},
        {"MSVC", "Microsoft Video 1"},
        {"RGB ", "Uncompressed"},
        {"RLE8", "Run length encoded"},
        {"RPZA", "Apple Video 16 Bit"},
        {"ULTI", "IBM Ultimotion"},
        {"UYUY", "MS UYVY"},
        {"VDOM", "VDO"},
        {"VIFP", "VFAPI Reader"},
        {"WHAM", "Microsoft Video 1"},
        {"XVID", "XVID"},
        {"YUY2", "MS UYVY"},
        {"YUV9", "Intel RAW YUV9"},
        {"XMPG", "Editable MPEG"},
        {"-", "Unknown"},
    };
    // Has to stop the test on a mismatch, because the loop below uses one index for both arrays
    // and would run past the end of a shorter table.
    ASSERT_EQ(std::size(videoCodecTable), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(Field(videoCodecTable[i].code), Field<sizeof VideoCodecRow::code>(expected[i].code));
        EXPECT_EQ(Field(videoCodecTable[i].name), Field<sizeof VideoCodecRow::name>(expected[i].name));
    }
    // Every code but the end row's finds its own row.
    for (std::size_t i = 0; i + 1 < std::size(videoCodecTable); ++i)
        EXPECT_EQ(LookupVideoCodecName(videoCodecTable[i].code), videoCodecTable[i].name) << videoCodecTable[i].code;
}

TEST(CodecTables, audioTableHoldsEveryRowInOrder)
{
    struct Row {
        std::uint16_t tag;
        unsigned decimal; // the spelling in decimal guards the hexadecimal one
        const char* name;
    };
    const Row expected[] = {
        {0x0001, 1, "MS PCM"},
        {0x0002, 2, "MS ADPCM"},
        {0x0006, 6, "CCITT A-law"},
        {0x0007, 7, "CCITT u-law"},
        {0x0011, 17, "IMA ADPCM"},
        {0x0022, 34, "DSP Group Truespeech"},
        {0x0031, 49, "GSM 6.10"},
        {0x0042, 66, "MS G.723.1"},
        {0x0055, 85, "MP3 Audio Layer"},
        {0x0070, 112, "L&H CELP 4.8 kb/s"},
        {0x0071, 113, "L&H SBC 8 kb/s"},
        {0x0072, 114, "L&H SBC 12 kb/s"},
        {0x0073, 115, "L&H SBC 16 kb/s"},
        {0x0074, 116, "Voxware MetaVoice"},
        {0x0130, 304, "ACELP.net"},
        {0x0160, 352, "Windows Media Audio V1"},
        {0x0161, 353, "Windows Media Audio V2"},
        {0x0402, 1026, "IAC2"},
        {0x2000, 8192, "DVM"},
        {0x674F, 26447, "Ogg Vorbis (mode 1)"},
        {0x6750, 26448, "Ogg Vorbis (mode 2)"},
        {0x6751, 26449, "Ogg Vorbis (mode 3)"},
        {0x676F, 26479, "Ogg Vorbis (mode 1+)"},
        {0x6770, 26480, "Ogg Vorbis (mode 2+)"},
        {0x6771, 26481, "Ogg Vorbis (mode 3+)"},
        {0xFFFE, 65534, "Extensible"},
        {0, 0, "Unknown"},
    };
    ASSERT_EQ(std::size(audioFormatTable), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i + 1);
        // Checks the expected row against itself before it is used: 0x674F must equal 26447, so a
        // slip in one spelling is caught here and not blamed on the table.
        ASSERT_EQ(expected[i].tag, expected[i].decimal);
        EXPECT_EQ(audioFormatTable[i].tag, expected[i].tag);
        EXPECT_EQ(Field(audioFormatTable[i].name), Field<sizeof AudioFormatRow::name>(expected[i].name));
    }
    // Names are compared by address, so a tag listed twice would fail: the lookup gives one answer
    // per tag, and one of the two rows could not find itself. The end row is left out because it
    // stands for everything not found.
    for (std::size_t i = 0; i + 1 < std::size(audioFormatTable); ++i)
        EXPECT_EQ(LookupAudioFormatName(audioFormatTable[i].tag), audioFormatTable[i].name) << audioFormatTable[i].tag;
}

} // namespace
