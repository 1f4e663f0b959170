// The report's output pieces in this process: the codec lists against a
// scripted backend, and the escaping of texts for each format.

#include "codec_tables.h"
#include "fake_codec_backend.h"
#include "file_report.h"
#include "inventory_report.h"
#include "report_text.h"
#include "riff_builder.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>

namespace {

// The expected rows follow neither the order the compressors were scripted in nor the byte order
// of their codes: XVID is scripted first and 'X' (0x58) sorts before 'c' (0x63), yet cvid must
// come out first.
TEST(ReportInventory, videoCodecsAreListedAsThePageListsThem)
{
    riff::TempDir systemDirectory; // holds no driver file: no version information
    FakeCodecBackend fake;
    // With an empty system directory neither driver is found there, so Version stays empty and the
    // company column falls back to its fixed text with the driver's name in parentheses.
    fake.systemDirectory = systemDirectory.path().string();
    fake.compressors = {{mmioFOURCC('X', 'V', 'I', 'D'), "xvid,vfw.dll"}, {mmioFOURCC('c', 'v', 'i', 'd'), "iccvid.dll"}};
    ScopedCodecBackend use(fake);

    // Only XVID's last field is quoted, because the comma in its driver name would otherwise split
    // the field in two.
    EXPECT_EQ(FormatInventory(ReportKind::VideoCodecs, OutputFormat::Csv),
              "Id,Name,Version,Company (Filename)\r\n"
              "cvid,Radius Cinepak,,No Version Info available (iccvid.dll)\r\n"
              "XVID," + std::string(LookupVideoCodecName("XVID")) + ",,\"No Version Info available (xvid,vfw.dll)\"\r\n");
}

// Both drivers offer tag 0x0001, and its single row must name Fraunhofer, the first one scripted.
// Fraunhofer lists 0x0055 before 0x0001, so the ascending rows can't come from plain enumeration
// order.
TEST(ReportInventory, audioCodecsListEachTagOnceForPcmInTagOrder)
{
    FakeCodecBackend fake;
    // The version packs major, minor and build: 0x05010A28 splits into 05, 01 and 0x0A28, which is
    // 2600, and prints as "5.1 .2600".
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
    // Each column is as wide as its widest cell plus two spaces: the 17 characters of the ADPCM
    // name put Version 19 columns after Name. Unlike in the JSON, its quotes stay bare, and the
    // last column gets no padding.
    EXPECT_EQ(FormatInventory(ReportKind::AudioCodecs, OutputFormat::Table),
              "Id      Name               Version    Company\n"
              "0x0001  PCM                5.1 .2600  Fraunhofer\n"
              "0x0002  Microsoft \"ADPCM\"  4.0 .0     MS-ADPCM\n"
              "0x0055  MPEG Layer-3       5.1 .2600  Fraunhofer\n");
    // Checked after both listings, so neither format may leave the count above zero.
    EXPECT_EQ(fake.OpenDriverCount(), 0);
}

TEST(ReportInventory, anEmptyInventoryIsStillAWellFormedDocument)
{
    FakeCodecBackend fake;
    ScopedCodecBackend use(fake);
    EXPECT_EQ(FormatInventory(ReportKind::AudioCodecs, OutputFormat::Json), "[\n]\n");
    EXPECT_EQ(FormatInventory(ReportKind::VideoCodecs, OutputFormat::Csv), "Id,Name,Version,Company (Filename)\r\n");
}

// AppendJsonString appends a complete literal, quotes included, and its result tells whether the
// input was valid UTF-8. A false result still leaves a usable literal, with U+FFFD in place of the
// bad bytes.
TEST(ReportText, jsonStringsEscapeWhatJsonForbidsAndReplaceWhatIsNotUtf8)
{
    struct Case {
        std::string bytes;
        std::string json;
        bool valid;
    };
    const Case cases[] = {
        {"plain.avi", "\"plain.avi\"", true},
        {"a\"b\\c", "\"a\\\"b\\\\c\"", true},
        {std::string("\n\t\x01\x1f\x7f", 5), "\"\\n\\t\\u0001\\u001f\\u007f\"", true},
        {"c1 \xC2\x80\xC2\x9B\xC2\x9F\xC2\xA0", "\"c1 \\u0080\\u009b\\u009f\xC2\xA0\"", true}, // C1 controls escaped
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

// A comma, a quote, a line feed or a carriage return forces quoting, and inner quotes are doubled.
// Empty fields and outer spaces go through unchanged.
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

TEST(ReportText, terminalTextShowsControlsAndStrayBytesAsQuestionMarksInTheirColumns)
{
    // A control character becomes one question mark however many bytes encode it, so C2 9B gives
    // one, but malformed input gives one per byte: E0 82 9B C1 9B gives five. Some literals are
    // split in two because a hex escape would swallow the digits that follow it.
    const std::pair<std::string, std::string> cases[] = {
        {"evil\x1b[31m\r\n.avi\x7f", "evil?[31m??.avi?"},
        {"c1\xC2\x9B" "31m\xC2\x80\xC2\xA0", "c1?31m?\xC2\xA0"}, // U+009B, U+0080; U+00A0 is no control
        {"lone\x9B" "31m", "lone?31m"},                              // 0x9B on its own
        {"over\xE0\x82\x9B\xC1\x9B", "over?????"},                  // overlong spellings of U+009B
        {"caf\xE9.avi", "caf?.avi"},                                 // Latin-1
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC"},
        {"cut\xC2", "cut?"},
    };
    for (const auto& [bytes, shown] : cases) {
        EXPECT_EQ(TerminalSafe(bytes), shown) << bytes;
        // The width of the raw bytes must equal that of the text shown, or padding computed from
        // one would misalign the other.
        EXPECT_EQ(DisplayWidth(shown), DisplayWidth(bytes)) << bytes;
    }
    EXPECT_EQ(DisplayWidth("caf\xC3\xA9"), 4u);
    EXPECT_EQ(DisplayWidth("\xFF\xFE"), 2u);
    // A whole report keeps its line ends and nothing else.
    EXPECT_EQ(TerminalSafeLines("a,\"x\ry\x1b\"\r\nb\xC2\x9B\n\r"), "a,\"x?y?\"\r\nb?\n?");
}

TEST(ReportText, fourCharacterCodesKeepEveryByte)
{
    struct Case {
        std::string bytes;
        std::string json;
        std::string table;
    };
    const Case cases[] = {
        {"XVID", "\"XVID\"", "XVID"},
        {"dib\xA0", "\"dib\\u00a0\"", "dib\\xa0"},
        {"\x9B\x1b[m", "\"\\u009b\\u001b[m\"", "\\x9b\\x1b[m"},
        {"a\"\\b", "\"a\\u0022\\u005cb\"", "a\"\\x5cb"},
        {std::string("\0\0\x7f\xff", 4), "\"\\u0000\\u0000\\u007f\\u00ff\"", "\\x00\\x00\\x7f\\xff"},
    };
    for (const Case& c : cases) {
        std::string json;
        AppendJsonFourCC(json, c.bytes);
        EXPECT_EQ(json, c.json);
        EXPECT_EQ(FourCCText(c.bytes), c.table);

        // The -v table's row and its details line show the code alike.
        FileReport report;
        report.path = "/f.avi";
        // Each case is exactly four bytes; memcpy also carries the NULs across, where a string
        // copy would stop.
        std::memcpy(report.info.videoFourCC, c.bytes.data(), c.bytes.size());
        // A leading NUL would make the code empty for the strnlen below. The all-but-printable
        // last case thus becomes 'x', 0, 7F, FF and is shown as just "x".
        report.info.videoFourCC[0] = report.info.videoFourCC[0] ? report.info.videoFourCC[0] : 'x';
        const std::string shown = FourCCText(std::string_view(report.info.videoFourCC, strnlen(report.info.videoFourCC, 4)));
        std::string table;
        AppendTableRow(table, report, TableLayout{.pathWidth = 6, .verbose = true});
        EXPECT_NE(table.find("  " + shown + " "), std::string::npos) << table;
        EXPECT_NE(table.find("Video : format " + shown + " ("), std::string::npos) << table;
    }
}

// The layout asks for a path column of 4005 characters, but the header and the short row must stay
// within 80.
TEST(ReportTable, aLongPathWidensOnlyItsOwnRow)
{
    const std::string longPath = "/" + std::string(4000, 'x') + ".avi";
    FileReport shortRow;
    shortRow.path = "/s.avi";
    FileReport longRow;
    longRow.path = longPath;
    const TableLayout layout{.pathWidth = longPath.size()};

    std::string shortLine;
    AppendTableRow(shortLine, shortRow, layout);
    std::string longLine;
    AppendTableRow(longLine, longRow, layout);
    std::string header;
    AppendTableHeader(header, layout);

    // The header's "Video" starts after the path column and a gap of two spaces, so subtracting 2
    // gives the column's real width.
    const std::size_t pathColumnWidth = header.find("Video") - 2;
    EXPECT_LE(pathColumnWidth, 80u) << header;
    EXPECT_EQ(shortLine.find("neither"), header.find("Installed")) << header << shortLine;
    // From the end of the path column on, both rows are equal, as they differ only in their paths;
    // the long row is therefore its path followed directly by the short row's remainder.
    EXPECT_EQ(longLine, longPath + shortLine.substr(pathColumnWidth)) << "written whole, no padding";
}

TEST(ReportJson, aPathOfAnyLengthIsWrittenWhole)
{
    // Short, and longer than any buffer the writer gathers pieces in, once
    // escaped or as it is, and not UTF-8 (with its bytes in hexadecimal).
    FileReport shortRow;
    shortRow.path = "/s.avi";
    std::string shortJson;
    AppendJsonObject(shortJson, shortRow);
    const std::string shortLiteral = "\"/s.avi\"";
    // This has to stop the test on failure: the replace below would throw if the literal were not
    // found.
    ASSERT_NE(shortJson.find(shortLiteral), std::string::npos);

    for (const std::string& path : {std::string("/a \"b\".avi"), std::string(700, '\x01'), std::string(5000, 'y'),
                                    "/\xFF" + std::string(3000, 'z')}) {
        SCOPED_TRACE(path.size());
        FileReport row;
        row.path = path;
        std::string json;
        AppendJsonObject(json, row);
        std::string literal;
        // For a path that is not valid UTF-8, the pathHex field must follow directly after the
        // path, keeping the bytes that the replacement characters lose.
        if (!AppendJsonString(literal, path)) {
            literal += ",\"pathHex\":\"";
            AppendHex(literal, path);
            literal += '"';
        }
        // Swapping only the path literal in the short row's JSON also proves that no other field
        // changes with the path's length.
        std::string expected = shortJson;
        expected.replace(expected.find(shortLiteral), shortLiteral.size(), literal);
        EXPECT_EQ(json, expected);
    }
}

} // namespace
