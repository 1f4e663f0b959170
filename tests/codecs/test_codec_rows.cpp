// The cells of the codec pages' rows and the inventories the command-line
// report prints (the pages themselves: ui_codec_pages.cpp).

#include "codec_rows.h"
#include "fake_codec_backend.h"
#include "pe_builder.h"
#include "riff_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Only the handler and the driver are filled in; the rest stays zero, so a name in the row can
// come from the version information or the code alone, not from the record. The driver field is
// wide, and the size passed is its element count, not its bytes.
ICINFO Compressor(FOURCC code, const std::string& driver)
{
    ICINFO info{};
    info.fccHandler = code;
    AnsiToWide(driver, info.szDriver, std::size(info.szDriver));
    return info;
}

// Gives each test its own temporary directory, which the fake backend reports as the system
// directory. Driver files written there are real PE images on disk, so BuildVideoRow reads them
// through its ordinary path, while the question whether a driver file is missing is answered from
// the fake's own list.
class VideoRowTest : public testing::Test {
protected:
    // Runs after the members are built, so the fake is already the backend in use by the time it
    // learns its directory.
    void SetUp() override { fake.systemDirectory = dir.path().string(); }

    // The string table's key is the translation pair in hex, language then code page: 0x0409 and
    // 0x04E4 make "040904E4". The two have to agree for the strings to be found by way of the
    // translation. A string left out of the list is simply absent from the resource.
    void Install(const std::string& driver, const pe::Strings& strings)
    {
        dir.write(driver, pe::image(pe::versionResource("040904E4", strings, pe::Translation{0x0409, 0x04E4})));
    }

    riff::TempDir dir;
    FakeCodecBackend fake;
    // Declared after the fake it refers to: members are destroyed in reverse, so the backend is
    // taken out of use before the fake goes away.
    ScopedCodecBackend use{fake};
};

TEST_F(VideoRowTest, cellsComeFromTheDriversVersionInformationOrFallBack)
{
    Install("withinfo.dll", {{"FileDescription", u"Described codec"}, {"FileVersion", u"2.1.0"}, {"CompanyName", u"Maker"}});
    // Has a version but neither description nor maker, to show that each cell falls back by
    // itself: the version stays 0.9 while name and company take their substitutes.
    Install("noname.dll", {{"FileVersion", u"0.9"}});
    // This file exists without a version resource, whereas missing.dll in the table below is not
    // written at all. Both give the same fallback cells, because the fake's list of missing driver
    // files is empty here and so nothing is reported as gone.
    dir.write("plain.dll", pe::imageWithoutVersion());

    // The expected rows give id, name, version and company in that order. The code cvid is found
    // in the name table whatever its case, yet the id cell keeps the case it was registered with.
    // In 'MJ\0G' the G after the zero is dropped, which leaves "MJ".
    const struct {
        const char* name;
        FOURCC code;
        const char* driver;
        CodecRow expected;
    } cases[] = {
        {"no version info, table name found case-blind", mmioFOURCC('c', 'v', 'i', 'd'), "plain.dll",
         {"cvid", "Radius Cinepak", "", "No Version Info available (plain.dll)"}},
        {"no version info, code in no table row", mmioFOURCC('Z', 'Z', 'Z', 'Z'), "missing.dll",
         {"ZZZZ", "Unknown", "", "No Version Info available (missing.dll)"}},
        {"description wins over the table", mmioFOURCC('c', 'v', 'i', 'd'), "withinfo.dll",
         {"cvid", "Described codec", "2.1.0", "Maker (withinfo.dll)"}},
        {"description for an unknown code", mmioFOURCC('Z', 'Z', 'Z', 'Z'), "withinfo.dll",
         {"ZZZZ", "Described codec", "2.1.0", "Maker (withinfo.dll)"}},
        {"version without description or maker", mmioFOURCC('X', 'V', 'I', 'D'), "noname.dll",
         {"XVID", "XVID", "0.9", "No Version Info available (noname.dll)"}},
        {"a zero byte ends the code", mmioFOURCC('M', 'J', '\0', 'G'), "missing.dll",
         {"MJ", "Unknown", "", "No Version Info available (missing.dll)"}},
        {"code of one character", mmioFOURCC('Y', '\0', '\0', '\0'), "missing.dll",
         {"Y", "Unknown", "", "No Version Info available (missing.dll)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CodecRow row = BuildVideoRow(Compressor(c.code, c.driver));
        EXPECT_EQ(row.id, c.expected.id);
        EXPECT_EQ(row.name, c.expected.name);
        EXPECT_EQ(row.version, c.expected.version);
        EXPECT_EQ(row.company, c.expected.company);
    }
}

// A driver reported missing outranks version information: withinfo.dll is on the disk with version
// 2.1.0, and the row still says the file is missing because the backend says so.
TEST_F(VideoRowTest, compressorWhoseDriverFileIsMissingSaysSoInItsVersion)
{
    Install("withinfo.dll", {{"FileDescription", u"Described codec"}, {"FileVersion", u"2.1.0"}, {"CompanyName", u"Maker"}});
    fake.missingDriverFiles = {"withinfo.dll", "missing.dll"};
    for (const char* driver : {"withinfo.dll", "missing.dll"}) {
        const CodecRow row = BuildVideoRow(Compressor(mmioFOURCC('X', 'V', 'I', 'D'), driver));
        EXPECT_EQ(row.version, "Driver file missing") << driver;
    }
    // With the list empty the same driver shows 2.1.0, so the earlier text came from the backend's
    // answer, and that answer was not kept for the driver.
    fake.missingDriverFiles.clear();
    EXPECT_EQ(BuildVideoRow(Compressor(mmioFOURCC('X', 'V', 'I', 'D'), "withinfo.dll")).version, "2.1.0");
}

TEST_F(VideoRowTest, longTextsAreCutToTheirCellsWholeCharacters)
{
    // 64 characters in all, longer than the company cell shows of a driver name, but still within
    // the record's driver field.
    const std::string longDriver = std::string(60, 'd') + ".dll";
    // Each text is longer than its cell, and two hold an é, which takes two bytes in UTF-8. "Codec
    // é" is 8 bytes, so 43 of the 60 n's fit in 51. In the version the 18 digits are followed by
    // an é in bytes 19 and 20.
    Install(longDriver, {{"FileDescription", u"Codec é" + std::u16string(60, u'n')},
                         {"FileVersion", u"123456789012345678é90"},
                         {"CompanyName", std::u16string(195, u'c')}});
    const CodecRow row = BuildVideoRow(Compressor(mmioFOURCC('X', 'V', 'I', 'D'), longDriver));

    EXPECT_EQ(row.name, "Codec é" + std::string(43, 'n')) << "51 bytes";
    // The cut ends the text at the character that does not fit; the shorter digits after the é are
    // not pulled forward to fill the free byte.
    EXPECT_EQ(row.version, "123456789012345678") << "the é that would end at byte 20 is left out";
    // The file was found under its whole name; the cell shows it cut to 51
    // bytes, and the whole text is cut to 199.
    EXPECT_EQ(row.company, (std::string(195, 'c') + " (" + std::string(51, 'd')).substr(0, 199));
}

// The id is the tag in hex with at least four digits, so 85 gives 0x0055 and 0x12345 keeps its
// fifth. The version takes the top byte, the next byte and the low word: 0x05010A28 is 5, 1 and
// 0x0A28 = 2600. The blank before the second dot belongs to the text.
TEST(AudioRow, cellsFormatTheTagAndTheDriverVersion)
{
    const struct {
        DWORD tag;
        DWORD version;
        const char* id;
        const char* versionText;
    } cases[] = {
        {0x0001, 0x05010A28, "0x0001", "5.1 .2600"},
        {85, 0x04000000, "0x0055", "4.0 .0"},
        {0xFFFF, 0xFF000000, "0xFFFF", "255.0 .0"},
        {0x12345, 0xFFFFFFFF, "0x12345", "255.255 .65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ACMFORMATTAGDETAILSA tag{};
        tag.dwFormatTag = c.tag;
        std::strcpy(tag.szFormatTag, "MPEG Layer-3");
        ACMDRIVERDETAILSA driver{};
        driver.vdwDriver = c.version;
        std::strcpy(driver.szShortName, "MS-ADPCM");
        const CodecRow row = BuildAudioRow(tag, driver);
        EXPECT_EQ(row.id, c.id);
        EXPECT_EQ(row.name, "MPEG Layer-3");
        EXPECT_EQ(row.version, c.versionText);
        EXPECT_EQ(row.company, "MS-ADPCM");
    }

    // Names that fill their fields to the last byte end there.
    ACMFORMATTAGDETAILSA tag{};
    // No terminating zero is left in either field, so the reader has to stop at the field's size;
    // looking for the zero would run on past it.
    std::memset(tag.szFormatTag, 'n', sizeof tag.szFormatTag);
    ACMDRIVERDETAILSA driver{};
    std::memset(driver.szShortName, 's', sizeof driver.szShortName);
    const CodecRow row = BuildAudioRow(tag, driver);
    EXPECT_EQ(row.name, std::string(sizeof tag.szFormatTag, 'n'));
    EXPECT_EQ(row.company, std::string(sizeof driver.szShortName, 's'));
}

// The report lists rows as the pages show them: by id, equal ids in the
// order they were added.
TEST(Inventory, rowsStandInIdOrderEqualIdsAsAdded)
{
    FakeCodecBackend fake;
    ScopedCodecBackend use(fake);
    // The two XVID rows are added with b.dll before a.dll, the reverse of their alphabetical
    // order, so a sort that also compared the driver would be noticed.
    fake.compressors = {{mmioFOURCC('X', 'V', 'I', 'D'), "b.dll"},
                        {mmioFOURCC('D', 'I', 'V', '3'), "x.dll"},
                        {mmioFOURCC('X', 'V', 'I', 'D'), "a.dll"}};
    FakeAcmDriver b;
    b.shortName = "B";
    // Tags are given out of order within a driver and overlap between drivers, so the list has to
    // be sorted across both and not driver by driver.
    b.tags = {{0x0055, "MP3"}, {0x0001, "PCM"}};
    FakeAcmDriver a;
    a.shortName = "A";
    a.tags = {{0x0002, "ADPCM"}, {0x0055, "MP3 too"}, {0x0001, "PCM"}};
    fake.drivers = {b, a};

    std::vector<std::string> video;
    // The comparison is passed in by the caller; strcmp orders by byte value, which puts capitals
    // before small letters.
    for (const CodecRow& row : ListVideoCodecs(std::strcmp))
        video.push_back(row.id + " " + row.company);
    EXPECT_EQ(video, (std::vector<std::string>{"DIV3 No Version Info available (x.dll)",
                                               "XVID No Version Info available (b.dll)",
                                               "XVID No Version Info available (a.dll)"}));

    std::vector<std::string> audio;
    for (const CodecRow& row : ListAudioCodecs(std::strcmp))
        audio.push_back(row.id + " " + row.name + " " + row.company);
    // Both drivers have 0x0001 under the name PCM, and one row is expected, from B, which was
    // added first. For 0x0055 the names differ and both rows stand, again B before A.
    EXPECT_EQ(audio, (std::vector<std::string>{"0x0001 PCM B", "0x0002 ADPCM A", "0x0055 MP3 B", "0x0055 MP3 too A"}));
    // Listing the tags opens drivers; each one opened has to be closed again by the end.
    EXPECT_EQ(fake.OpenDriverCount(), 0);
}

// On a system of several codec views each view's rows are listed, and a
// row that two views list alike (the same code or tag, driver and version)
// is one row that names both.
TEST(Inventory, everyViewsRowsAreListedAndRowsAlikeInBothViewsAreOne)
{
    // Each view gets its own directory because the same file name, msvidc32.dll, must carry a
    // different version in each.
    riff::TempDir dir64;
    riff::TempDir dir32;
    // The version is widened character by character through the iterator constructor, which is
    // right for ASCII text only.
    const auto install = [](riff::TempDir& dir, const char* version) {
        dir.write("msvidc32.dll", pe::image(pe::versionResource("040904E4", {{"FileVersion", std::u16string(version, version + std::strlen(version))}},
                                                                pe::Translation{0x0409, 0x04E4})));
    };
    install(dir64, "6.1");
    install(dir32, "5.0");
    FakeCodecViews fake;
    fake.view64.systemDirectory = dir64.path().string();
    fake.view32.systemDirectory = dir32.path().string();
    // cvid has the same driver in both views and no file in either directory, so both versions are
    // empty and the rows merge. MSVC has the same code and driver but versions 6.1 and 5.0, which
    // keeps two rows.
    fake.view64.compressors = {{mmioFOURCC('c', 'v', 'i', 'd'), "iccvid.dll"}, {mmioFOURCC('M', 'S', 'V', 'C'), "msvidc32.dll"}};
    fake.view32.compressors = {{mmioFOURCC('D', 'I', 'V', '3'), "divxc32.dll"},
                               {mmioFOURCC('M', 'S', 'V', 'C'), "msvidc32.dll"},
                               {mmioFOURCC('c', 'v', 'i', 'd'), "iccvid.dll"}};
    // PCM agrees in tag, driver and version and becomes one row. The ADPCM tag belongs to MS-PCM
    // in one view and to MS-ADPCM in the other, so it stays two.
    fake.view64.drivers = {{"MS-PCM", 0x0A000000, {{0x0001, "PCM"}, {0x0002, "Microsoft ADPCM"}}}};
    fake.view32.drivers = {{"MS-PCM", 0x0A000000, {{0x0001, "PCM"}}},
                           {"MS-ADPCM", 0x05000000, {{0x0002, "Microsoft ADPCM"}}},
                           {"Fraunhofer", 0x05000000, {{0x0055, "MPEG Layer-3"}}}};
    ScopedCodecBackend use(fake.views);

    const auto lines = [](const std::vector<CodecRow>& rows) {
        std::vector<std::string> out;
        for (const CodecRow& row : rows)
            out.push_back(row.id + " | " + row.programs + " | " + row.version + " | " + row.company);
        return out;
    };
    // cvid comes last because a small c sorts after the capitals. The two MSVC rows have equal ids
    // and keep the order of the views, 64-bit first.
    EXPECT_EQ(lines(ListVideoCodecs(std::strcmp)), (std::vector<std::string>{
                         "DIV3 | 32-bit |  | No Version Info available (divxc32.dll)",
                         "MSVC | 64-bit | 6.1 | No Version Info available (msvidc32.dll)",
                         "MSVC | 32-bit | 5.0 | No Version Info available (msvidc32.dll)",
                         "cvid | both |  | No Version Info available (iccvid.dll)",
                     }));

    EXPECT_EQ(lines(ListAudioCodecs(std::strcmp)), (std::vector<std::string>{
                         "0x0001 | both | 10.0 .0 | MS-PCM",
                         "0x0002 | 64-bit | 10.0 .0 | MS-PCM",
                         "0x0002 | 32-bit | 5.0 .0 | MS-ADPCM",
                         "0x0055 | 32-bit | 5.0 .0 | Fraunhofer",
                     }));
    EXPECT_EQ(fake.view32.OpenDriverCount(), 0);
}

// Bit i of the mask stands for the i-th name: 5 is binary 101, the first and third of three. A
// full mask is written "both" for two views and "all" for three.
TEST(Inventory, theProgramsCellNamesTheViewsOrSaysEveryView)
{
    const std::vector<std::string> two = {"64-bit", "32-bit"};
    const std::vector<std::string> three = {"FFmpeg", "GStreamer", "Other"};
    EXPECT_EQ(ProgramsCell(1, two), "64-bit");
    EXPECT_EQ(ProgramsCell(2, two), "32-bit");
    EXPECT_EQ(ProgramsCell(3, two), "both");
    EXPECT_EQ(ProgramsCell(5, three), "FFmpeg, Other");
    EXPECT_EQ(ProgramsCell(7, three), "all");
    // Windows' stacks: a stack by its name where all its bitnesses list the row.
    const std::vector<std::string> stacks = {"VfW 64-bit", "MF 64-bit", "DS 64-bit", "VfW 32-bit"};
    // Bits 0 and 3 are the two VfW views, so the bitness is dropped. Bit 3 alone keeps its full
    // name, since the 64-bit VfW view lacks the row. MF and DS have one view each, so that one bit
    // already covers the whole stack.
    EXPECT_EQ(ProgramsCell(0b1001, stacks), "VfW");
    EXPECT_EQ(ProgramsCell(0b1000, stacks), "VfW 32-bit");
    EXPECT_EQ(ProgramsCell(0b0110, stacks), "MF, DS");
    EXPECT_EQ(ProgramsCell(0b1011, stacks), "VfW, MF");
}

} // namespace
