/*
 * Checks that the installed codecs can be taken down as a text inventory, read back, and then
 * stand in for the managers they came from. Data goes from a backend through collecting, writing
 * and parsing into a second backend, whose rows are compared with those of the first. The parser
 * is held to taking a whole inventory or none, with a reason that names the line where there is
 * one. The writer is held to its caps, so that what it writes can be read again. The backend in
 * use is shared by the free functions, so collecting has to happen while the source backend is the
 * one installed.
 */
#include "collect_driver_inventory.h"
#include "codec_rows.h"
#include "driver_inventory.h"
#include "driver_inventory_backend.h"
#include "driver_version_info.h"
#include "fake_codec_backend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The programs cell is left out, so the comparison covers what the inventory carries: codes,
// names, versions and companies.
std::vector<std::string> Cells(const std::vector<CodecRow>& rows)
{
    std::vector<std::string> cells;
    for (const CodecRow& row : rows)
        cells.push_back(row.id + "|" + row.name + "|" + row.version + "|" + row.company);
    return cells;
}

// Managers with something of everything: compressors in both cases, one
// whose driver file is missing, one with a name full of escapes, two audio
// drivers sharing a tag, version information for one driver file.
FakeCodecBackend Managers()
{
    FakeCodecBackend fake;
    fake.systemDirectory = "C:\\windows\\syswow64";
    // Tabs separate the fields of a record and line ends the records, so a name holding a tab, a
    // line feed, a return, a percent sign or a backslash comes back whole only if it is escaped.
    // divxc32.dll serves two compressors on purpose.
    fake.compressors = {{mmioFOURCC('c', 'v', 'i', 'd'), "iccvid.dll", "Cinepak", "Cinepak Codec"},
                        {mmioFOURCC('D', 'I', 'V', '3'), "divxc32.dll", "DivX\t3", "a%b\nc\rd\\e"},
                        {mmioFOURCC('X', 'V', 'I', 'D'), "gone.dll"},
                        {mmioFOURCC('M', 'P', '4', '2'), "divxc32.dll"}};
    fake.missingDriverFiles = {"gone.dll"};
    fake.driverVersions = {{"divxc32.dll",
                            {{{"040904E4",
                               {{"FileDescription", "DivX ;-) MPEG-4"}, {"FileVersion", "3.11"},
                                {"CompanyName", "DivXNetworks"}}}},
                             {{0x0409, 0x04E4}}}}};
    fake.drivers = {{"MS-ADPCM", 0x04000000, {{0x0002, "Microsoft ADPCM"}, {0x0001, "PCM"}}},
                    {"Lame", 0x03620000, {{0x0055, "MPEG Layer-3"}, {0x0002, "Other ADPCM"}}}};
    // Only this driver has a long name; the other one's stays as the fake leaves it.
    fake.drivers[1].longName = "Lame MP3 codec";
    return fake;
}

TEST(DriverInventory, readsBackAsWrittenAndAnswersAsTheManagersItWasTakenFrom)
{
    FakeCodecBackend managers = Managers();
    DriverInventory collected;
    std::vector<CodecRow> videoRows, audioRows;
    {
        // Held to this block: the inventory and the rows to compare with are both taken from the
        // managers, and the backend is released before the inventory's own takes over.
        ScopedCodecBackend use(managers);
        collected = CollectDriverInventory();
        videoRows = ListVideoCodecs(std::strcmp);
        audioRows = ListAudioCodecs(std::strcmp);
    }
    ASSERT_EQ(collected.compressors.size(), 4u);
    // Four compressors name three files, because DIV3 and MP42 share divxc32.dll.
    ASSERT_EQ(collected.files.size(), 3u); // each driver file once
    ASSERT_EQ(collected.audioDrivers.size(), 2u);

    const ParsedDriverInventory parsed = ParseDriverInventory(SerializeDriverInventory(collected));
    ASSERT_TRUE(parsed.inventory) << parsed.error;
    EXPECT_EQ(*parsed.inventory, collected);

    // From here on the answers come from the parsed copy, not the collected one, so anything lost
    // in the text would show.
    DriverInventoryCodecBackend answers(*parsed.inventory);
    ScopedCodecBackend use(answers);
    // The codec pages read the same rows, versions and missing files included.
    EXPECT_EQ(Cells(ListVideoCodecs(std::strcmp)), Cells(videoRows));
    EXPECT_EQ(Cells(ListAudioCodecs(std::strcmp)), Cells(audioRows));
    EXPECT_EQ(ReadDriverVersionInfo("divxc32.dll").fileVersion.value_or("none"), "3.11");
    // The file is present but has no version information, which must stay distinct from a missing
    // file; the check of iccvid.dll below confirms it is found.
    EXPECT_FALSE(ReadDriverVersionInfo("iccvid.dll").fileVersion);

    ICINFO info{};
    // Asked in small letters, the code is matched to the registered DIV3, and the record returned
    // carries the registered spelling.
    ASSERT_NE(ICInfo(ICTYPE_VIDEO, mmioFOURCC('d', 'i', 'v', '3'), &info), 0); // whatever the case
    EXPECT_EQ(info.fccHandler, mmioFOURCC('D', 'I', 'V', '3'));
    EXPECT_EQ(WideToAnsi(info.szName, std::size(info.szName)), "DivX\t3");
    EXPECT_EQ(ICInfo(ICTYPE_VIDEO, mmioFOURCC('Z', 'Z', 'Z', 'Z'), &info), 0);
    EXPECT_FALSE(CodecDriverFileFound("gone.dll"));
    EXPECT_TRUE(CodecDriverFileFound("iccvid.dll"));

    // A tag asked without a driver: the first driver that has it.
    ACMFORMATTAGDETAILSA tag{};
    tag.cbStruct = sizeof tag;
    tag.dwFormatTag = 0x0002;
    ASSERT_EQ(acmFormatTagDetailsA(nullptr, &tag, ACM_FORMATTAGDETAILSF_FORMATTAG), MMSYSERR_NOERROR);
    // Both drivers have tag 2; MS-ADPCM was added first, so Lame's "Other ADPCM" is not the
    // answer.
    EXPECT_STREQ(tag.szFormatTag, "Microsoft ADPCM");
    tag.dwFormatTag = 0x0160;
    EXPECT_EQ(acmFormatTagDetailsA(nullptr, &tag, ACM_FORMATTAGDETAILSF_FORMATTAG), ACMERR_NOTPOSSIBLE);
}

// A format's text is the one its driver gave for exactly that format.
TEST(DriverInventory, describesOnlyTheFormatsTheDriversListed)
{
    DriverInventory inventory;
    DriverInventory::AudioDriver driver;
    driver.shortName = "IMA";
    // One tag with one listed format: two channels, 22050 samples and 22311 bytes a second, blocks
    // of 2048, 4 bits.
    driver.tags.push_back({0x0011, 20, 1, 1, "IMA ADPCM", {{2, 22050, 22311, 2048, 4, 1, "22,050 Hz, 4 Bit, Stereo"}}});
    inventory.audioDrivers.push_back(driver);
    DriverInventoryCodecBackend answers(inventory);

    // The same numbers in the order of the Windows structure, ending with the size of the extra
    // data.
    WAVEFORMATEX wf{0x0011, 2, 22050, 22311, 2048, 4, 2};
    ACMFORMATDETAILSA details{};
    details.cbStruct = sizeof details;
    details.dwFormatTag = 0x0011;
    details.pwfx = &wf;
    details.cbwfx = sizeof wf;
    ASSERT_EQ(answers.acmFormatDetailsA(nullptr, &details, ACM_FORMATDETAILSF_FORMAT), MMSYSERR_NOERROR);
    EXPECT_STREQ(details.szFormat, "22,050 Hz, 4 Bit, Stereo");
    // The request points at this structure, so the change alters the next question. No format of
    // 44100 was listed, and the text of a similar one is not offered in its place.
    wf.nSamplesPerSec = 44100;
    EXPECT_EQ(answers.acmFormatDetailsA(nullptr, &details, ACM_FORMATDETAILSF_FORMAT), ACMERR_NOTPOSSIBLE);
}

TEST(DriverInventory, refusesAnythingButAWholeInventoryWithTheReason)
{
    const std::string head = "kinotell-driver-inventory 1\nsystem\tC:\\w\n";
    const std::string huge(maxDriverInventoryBytes + 1, 'x');
    // A missing end line, text after the end and a broken last line all count as cut short. Among
    // the numbers, 4294967296 is one more than 32 bits can hold. A tag needs an audio driver's
    // record before it, and a second system line is out of place. The zero byte case gives its
    // length, 6, because the literal would otherwise end at the zero.
    const struct {
        std::string bytes;
        std::string error;
    } cases[] = {
        {"", "it is empty"},
        {"kinotell-driver-inventory 2\nsystem\tC:\\w\nend\n", "it does not begin as an inventory of this version"},
        {head, "it is cut short"},
        {head + "end\nmore\n", "it is cut short"},
        {head + "fi", "it is cut short"},
        {head + "file\tx.dll\t1\t\t\t\nfile\tx.dll\t0\t\t\t\nend\n", "line 4 names a driver file twice"},
        {head + "file\tx.dll\t2\t\t\t\nend\n", "line 3 is not a whole record"},
        {head + "file\tx.dll\t1\tno plus\t\t\nend\n", "line 3 is not a whole record"},
        {head + "file\tbad%41\t1\t\t\t\nend\n", "line 3 is not a whole record"},
        {head + "file\tbad%0\t1\t\t\t\nend\n", "line 3 is not a whole record"},
        {head + "compressor\t1\t2\t3\t4\t5\ta\tb\tnone.dll\nend\n", "line 3 names a driver file not listed"},
        {head + "compressor\t1\t04294967296\t3\t4\t5\ta\tb\t\nend\n", "line 3 is not a whole record"},
        {head + "compressor\t1\t4294967296\t3\t4\t5\ta\tb\t\nend\n", "line 3 is not a whole record"},
        {head + "compressor\t1\t2\t3\t4\t5\t" + std::string(46, 'n') + "\tb\t\nend\n", "line 3 is not a whole record"},
        {head + "tag\t2\t18\t1\t1\tx\nend\n", "line 3 is not a record of its place"},
        {head + "acm\t1\t1\t1\t1\t1\t1\t1\t1\t1\t0\ts\tl\tc\tl\tf\ntag\t65536\t18\t1\t1\tx\nend\n",
         "line 4 names a format tag beyond 0xFFFF"},
        {head + "system\tC:\\w\nend\n", "line 3 is not a record of its place"},
        {"kinotell-driver-inventory 1\nend\n", "it names no system directory"},
        {head + std::string("fi\0le\n", 6) + "end\n", "it holds a zero byte"},
        {"kinotell-driver-inventory 1\n" + huge + "\nend\n", "it is larger than 4 MB"},
    };
    for (const auto& c : cases) {
        // Cut to 200 characters, or the oversized case would print megabytes on a failure.
        SCOPED_TRACE(c.bytes.substr(0, 200));
        const ParsedDriverInventory parsed = ParseDriverInventory(c.bytes);
        EXPECT_FALSE(parsed.inventory);
        EXPECT_EQ(parsed.error, c.error);
    }
}

// However many records the managers have, the inventory keeps to its caps
// and still reads back.
TEST(DriverInventory, keepsToItsCaps)
{
    // Each list is made longer than its cap; the records themselves are empty, since only their
    // number matters.
    DriverInventory inventory;
    inventory.compressors.resize(maxInventoryCompressors + 10);
    DriverInventory::AudioDriver driver;
    driver.tags.resize(maxInventoryTagsPerDriver + 1);
    driver.tags[0].formats.resize(maxInventoryFormatsPerTag + 1);
    // Copies the prepared driver into each place, so every one has too many tags and a first tag
    // with too many formats.
    inventory.audioDrivers.resize(maxInventoryAudioDrivers + 1, driver);
    const std::string bytes = SerializeDriverInventory(inventory);
    // The caps have to keep the text within the size the parser accepts, or an inventory just
    // written would be refused as too large.
    ASSERT_LE(bytes.size(), maxDriverInventoryBytes);
    const ParsedDriverInventory parsed = ParseDriverInventory(bytes);
    ASSERT_TRUE(parsed.inventory) << parsed.error;
    EXPECT_EQ(parsed.inventory->compressors.size(), maxInventoryCompressors);
    EXPECT_EQ(parsed.inventory->audioDrivers.size(), maxInventoryAudioDrivers);
    EXPECT_EQ(parsed.inventory->audioDrivers[0].tags.size(), maxInventoryTagsPerDriver);
    // The formats have a cap over the whole inventory, so they are added up across the drivers.
    // Only each driver's first tag was given any.
    std::size_t formats = 0;
    for (const auto& d : parsed.inventory->audioDrivers)
        formats += d.tags[0].formats.size();
    EXPECT_EQ(formats, maxInventoryFormats);
}

} // namespace
