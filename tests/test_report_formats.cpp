// The report's output pieces in this process: the codec lists against a
// scripted backend, and the escaping of texts for each format.

#include "codec_tables.h"
#include "fake_codec_backend.h"
#include "inventory_report.h"
#include "report_text.h"
#include "riff_builder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Ids are ordered without regard to case, so cvid comes before XVID. The comma in "xvid,vfw.dll"
// makes that one field need quotes.
TEST(ReportInventory, videoCodecsAreListedAsThePageListsThem)
{
    riff::TempDir systemDirectory; // holds no driver file: no version information
    FakeCodecBackend fake;
    fake.systemDirectory = systemDirectory.path().string();
    fake.compressors = {{mmioFOURCC('X', 'V', 'I', 'D'), "xvid,vfw.dll"}, {mmioFOURCC('c', 'v', 'i', 'd'), "iccvid.dll"}};
    ScopedCodecBackend use(fake);

    EXPECT_EQ(FormatInventory(ReportKind::VideoCodecs, OutputFormat::Csv),
              "Id,Name,Version,Company (Filename)\r\n"
              "cvid,Radius Cinepak,,No Version Info available (iccvid.dll)\r\n"
              "XVID," + std::string(LookupVideoCodecName("XVID")) + ",,\"No Version Info available (xvid,vfw.dll)\"\r\n");
}

// Both drivers offer PCM, and only the first one's row is kept. The version 0x05010A28 splits into
// 5, 1 and 0x0A28, which is 2600, and prints as "5.1 .2600".
TEST(ReportInventory, audioCodecsListEachTagOnceForPcmInTagOrder)
{
    FakeCodecBackend fake;
    fake.drivers = {
        {"Fraunhofer", 0x05010A28, {{0x0055, "MPEG Layer-3"}, {0x0001, "PCM"}}},
        {"MS-ADPCM", 0x04000000, {{0x0002, "Microsoft \"ADPCM\""}, {0x0001, "PCM"}}},
    };
    ScopedCodecBackend use(fake);

    EXPECT_EQ(FormatInventory(ReportKind::AudioCodecs, OutputFormat::Json),
              "[\n"
              "{\"Id\":\"0x0001\",\"Name\":\"PCM\",\"Version\":\"5.1 .2600\",\"Company\":\"Fraunhofer\"},\n"
              "{\"Id\":\"0x0002\",\"Name\":\"Microsoft \\\"ADPCM\\\"\",\"Version\":\"4.0 .0\",\"Company\":\"MS-ADPCM\"},\n"
              "{\"Id\":\"0x0055\",\"Name\":\"MPEG Layer-3\",\"Version\":\"5.1 .2600\",\"Company\":\"Fraunhofer\"}\n"
              "]\n");
    // Each column is as wide as its longest cell plus two blanks: the name of 17 characters makes
    // a column of 19. The last column gets no padding.
    EXPECT_EQ(FormatInventory(ReportKind::AudioCodecs, OutputFormat::Table),
              "Id      Name               Version    Company\n"
              "0x0001  PCM                5.1 .2600  Fraunhofer\n"
              "0x0002  Microsoft \"ADPCM\"  4.0 .0     MS-ADPCM\n"
              "0x0055  MPEG Layer-3       5.1 .2600  Fraunhofer\n");
    // Drivers opened to read their tags have to be closed again by the time the text is returned.
    EXPECT_EQ(fake.OpenDriverCount(), 0);
}

// With no rows the JSON array still opens and closes, and the CSV keeps its header line.
TEST(ReportInventory, anEmptyInventoryIsStillAWellFormedDocument)
{
    FakeCodecBackend fake;
    ScopedCodecBackend use(fake);
    EXPECT_EQ(FormatInventory(ReportKind::AudioCodecs, OutputFormat::Json), "[\n]\n");
    EXPECT_EQ(FormatInventory(ReportKind::VideoCodecs, OutputFormat::Csv), "Id,Name,Version,Company (Filename)\r\n");
}

TEST(ReportText, jsonStringsEscapeWhatJsonForbidsAndReplaceWhatIsNotUtf8)
{
    struct Case {
        std::string bytes;
        std::string json;
        bool valid;
    };
    // The lengths 5 and 8 are passed explicitly because a string built from a bare literal would
    // end at the zero byte. 0x7f passes through unescaped, since JSON only forbids control
    // characters below 0x20.
    const Case cases[] = {
        {"plain.avi", "\"plain.avi\"", true},
        {"a\"b\\c", "\"a\\\"b\\\\c\"", true},
        {std::string("\n\t\x01\x1f\x7f", 5), "\"\\n\\t\\u0001\\u001f\x7f\"", true},
        {std::string("nul\0byte", 8), "\"nul\\u0000byte\"", true},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC\"", true},
        {"\xFF", "\"\\ufffd\"", false},
        {"\xC3", "\"\\ufffd\"", false},                 // cut short at the end
        {"\xC3(", "\"\\ufffd(\"", false},              // cut short by a plain byte
        {"\xC0\xAF", "\"\\ufffd\\ufffd\"", false},      // overlong '/'
        {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\"", false}, // a surrogate
        {"\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\"", false}, // past U+10FFFF
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(AppendJsonString(out, c.bytes), c.valid) << c.json;
        EXPECT_EQ(out, c.json);
    }
}

// Commas, quotes, and either line break character force quoting, and inner quotes are doubled.
// Blanks at the ends don't, so " spaced " stays bare.
TEST(ReportText, csvFieldsAreQuotedOnlyWhenTheyMustBe)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {" spaced ", " spaced "},
    };
    for (const auto& [field, csv] : cases) {
        std::string out;
        AppendCsvField(out, field);
        EXPECT_EQ(out, csv);
    }
}

TEST(ReportText, terminalTextShowsControlCharactersAsQuestionMarks)
{
    EXPECT_EQ(TerminalSafe("evil\x1b[31m\r\n.avi\x7f"), "evil?[31m??.avi?");
    // The literal is split because a hex escape takes all hex digits that follow, so "\x9B31"
    // would be read as one escape. U+009B and U+0080 are control characters of two bytes and give
    // one question mark each; U+00A0 is none and stays.
    EXPECT_EQ(TerminalSafe("c1\xC2\x9B" "31m\xC2\x80\xC2\xA0"), "c1?31m?\xC2\xA0");
    EXPECT_EQ(TerminalSafe("caf\xC3\xA9"), "caf\xC3\xA9");
    // A lead byte with nothing after it is left as it is, not replaced.
    EXPECT_EQ(TerminalSafe("cut\xC2"), "cut\xC2");
    // Width counts characters rather than bytes: the five bytes here fill 4 columns. Below, bytes
    // that are no UTF-8 count one each.
    EXPECT_EQ(DisplayWidth("caf\xC3\xA9"), 4u);
    EXPECT_EQ(DisplayWidth("\xFF\xFE"), 2u);
}

} // namespace
