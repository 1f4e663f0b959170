// The program's seams over the platform's own services, as Wine (or Windows)
// provides them: the codec managers, the version information of system
// files, the directory listing, the list order, the header reader's file
// read and kinotell-report.exe itself.

#include "avi_info.h"
#include "avi_reader.h"
#include "codec_rows.h"
#include "collation.h"
#include "directory_scan.h"
#include "file_read.h"
#include "driver_version_info.h"
#include "fake_codec_backend.h"
#include "file_attributes.h"
#include "file_report.h"
#include "find_file.h"
#include "pe_builder.h"
#include "riff_builder.h"
#include "standard_output.h"
#include "stream_analysis.h"
#include "version_info.h"
#include "win32_codec_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include <direct.h>
#include <io.h>
#include <sys/stat.h>

namespace {

constexpr WORD pcm = 0x0001;
constexpr WORD mp3 = 0x0055;

std::vector<std::string> Ids(const std::vector<CodecRow>& rows)
{
    std::vector<std::string> ids;
    for (const CodecRow& row : rows)
        ids.push_back(row.id);
    return ids;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

// Files are written through the C run time's 8-bit calls, as the program
// opens them: std::filesystem would not take an 8-bit name as UTF-8 here.
void WriteFile(const std::string& path, const riff::Bytes& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
}

class PlatformServices : public testing::Test {
protected:
    void SetUp() override { currentInfo = &info; }
    void TearDown() override { currentInfo = nullptr; }

    // The temporary directory as a directory text ending in a backslash.
    std::string Dir() const { return dir.path().string() + "\\"; }

    Win32CodecBackend backend;
    ScopedCodecBackend use{backend};
    riff::TempDir dir;
    AviInfo info{};
};

TEST_F(PlatformServices, videoInventoryListsWinesCompressorsFoundByCodeInEitherCase)
{
    const std::vector<std::string> ids = Ids(ListVideoCodecs(lstrcmpA));
    for (const char* expected : {"cvid", "mrle", "msvc"})
        EXPECT_NE(std::find(ids.begin(), ids.end(), expected), ids.end()) << expected;

    const struct {
        const char* code;
        const char* driver;
    } compressors[] = {{"cvid", "iccvid.dll"}, {"mrle", "msrle32.dll"}, {"msvc", "msvidc32.dll"}};
    for (const auto& c : compressors) {
        std::string upper = c.code;
        for (char& ch : upper)
            ch = static_cast<char>(ch - 'a' + 'A');
        for (const std::string& code : {std::string(c.code), upper}) {
            SCOPED_TRACE(code);
            ICINFO compressor{};
            ASSERT_NE(ICInfo(ICTYPE_VIDEO, mmioFOURCC(code[0], code[1], code[2], code[3]), &compressor), 0);
            EXPECT_EQ(Lower(WideToAnsi(compressor.szDriver, std::size(compressor.szDriver))), c.driver);
        }
    }
    ICINFO compressor{};
    EXPECT_EQ(ICInfo(ICTYPE_VIDEO, mmioFOURCC('Z', 'Z', 'Z', 'Z'), &compressor), 0);
}

TEST_F(PlatformServices, audioInventoryListsPcmOnceAndMp3)
{
    const std::vector<std::string> ids = Ids(ListAudioCodecs(lstrcmpA));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "0x0001"), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "0x0055"), 1);
}

TEST_F(PlatformServices, versionInformationOfASystemFileIsRead)
{
    const DriverVersionInfo kernel = ReadDriverVersionInfo("kernel32.dll");
    ASSERT_TRUE(kernel.fileDescription.has_value());
    EXPECT_FALSE(kernel.fileDescription->empty());
    ASSERT_TRUE(kernel.fileVersion.has_value());
    EXPECT_FALSE(kernel.fileVersion->empty());

    const DriverVersionInfo none = ReadDriverVersionInfo("no-such-driver.dll");
    EXPECT_FALSE(none.fileDescription || none.fileVersion || none.companyName);
}

// The platform's VerQueryValueA keeps the texts it converts after the
// version information, in the room GetFileVersionInfoSizeA asks for: a 3 KB
// resource needs more than a 4096-byte block.
TEST_F(PlatformServices, versionBlockKeepsWithinTheRoomThePlatformAskedFor)
{
    const std::u16string padding(1400, u'x');
    const pe::Bytes resource = pe::versionResource(
        "040904E4", {{"Comments", padding}, {"FileDescription", u"Described"}, {"CompanyName", u"Maker"}},
        pe::Translation{0x0409, 0x04E4});
    ASSERT_GT(resource.size(), 2900u);
    ASSERT_LT(resource.size(), 4096u);
    const std::string path = Dir() + "big.dll";
    WriteFile(path, pe::image(resource));

    DWORD handle = 0;
    const DWORD room = GetFileVersionInfoSizeA(path.c_str(), &handle);
    ASSERT_GT(room, 4096u);
    constexpr std::size_t guard = 256;
    std::vector<std::uint8_t> block(room + guard, 0xA5);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, std::min<DWORD>(room, 4096), block.data()));
    for (const char* name : {"\\StringFileInfo\\040904E4\\FileDescription", "\\StringFileInfo\\040904E4\\CompanyName",
                             "\\StringFileInfo\\040904E4\\Comments"}) {
        void* value = nullptr;
        UINT length = 0;
        EXPECT_TRUE(VerQueryValueA(block.data(), name, &value, &length)) << name;
    }
    EXPECT_TRUE(std::all_of(block.end() - guard, block.end(), [](std::uint8_t b) { return b == 0xA5; }));

    FakeCodecBackend fake;
    fake.systemDirectory = dir.path().string();
    ScopedCodecBackend useFake(fake);
    const DriverVersionInfo version = ReadDriverVersionInfo("big.dll");
    EXPECT_EQ(version.fileDescription, "Described");
    EXPECT_EQ(version.companyName, "Maker");
}

// What the file's properties show of each program: its product, version and
// description, read through the platform's own version functions.
TEST_F(PlatformServices, programsCarryTheirVersionInformation)
{
    for (const char* program : {"..\\report\\kinotell-report.exe", "..\\app\\Kinotell.exe"}) {
        if (_access(program, 0) != 0)
            continue; // a build without the window
        DWORD handle = 0;
        const DWORD room = GetFileVersionInfoSizeA(program, &handle);
        ASSERT_GT(room, 0u) << program;
        std::vector<std::uint8_t> block(room);
        ASSERT_TRUE(GetFileVersionInfoA(program, 0, room, block.data())) << program;
        const auto text = [&](const char* name) {
            void* value = nullptr;
            UINT length = 0;
            const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
            if (!VerQueryValueA(block.data(), path.c_str(), &value, &length) || !value)
                return std::string();
            return std::string(static_cast<const char*>(value));
        };
        EXPECT_EQ(text("ProductName"), "Kinotell") << program;
        EXPECT_EQ(text("ProductVersion"), KINOTELL_VERSION) << program;
        EXPECT_EQ(text("FileVersion"), KINOTELL_VERSION) << program;
        EXPECT_FALSE(text("FileDescription").empty()) << program;
    }
}

TEST_F(PlatformServices, analysedFileIsSupportedWithItsDriverFileOnlyForAnInstalledCode)
{
    WriteFile(Dir() + "cinepak.avi", riff::typicalAvi("cvid", pcm));
    WriteFile(Dir() + "xvid.avi", riff::typicalAvi("XVID", mp3));

    ASSERT_EQ(AnalyseAviFile((Dir() + "cinepak.avi").c_str()), 0) << lastErrorText;
    EXPECT_NE(info.videoSupported, 0);
    EXPECT_EQ(Lower(info.videoDriverFile), "iccvid.dll");
    EXPECT_NE(info.audioSupported, 0);

    info = {};
    ASSERT_EQ(AnalyseAviFile((Dir() + "xvid.avi").c_str()), 0) << lastErrorText;
    EXPECT_EQ(info.videoSupported, 0);
    EXPECT_STREQ(info.videoDriverFile, "");
    EXPECT_NE(info.audioSupported, 0); // Wine's MP3 decoder

    FileReport report;
    report.path = Dir() + "xvid.avi";
    report.info = info;
    std::string json;
    AppendJsonObject(json, report);
    EXPECT_NE(json.find("\"videoDriverFile\":\"\""), std::string::npos) << json;
}

// A 0x1A byte ends a text-mode read; the header reader reads in binary mode.
TEST_F(PlatformServices, headerReadGoesPastControlZAndCarriageReturns)
{
    riff::Bytes avi = riff::typicalAvi("cvid", pcm);
    riff::Bytes junk = riff::chunk("JUNK", riff::Bytes{0x1A, '\r', '\n', 0x1A, '\r', '\r', '\n', 0x1A});
    avi.insert(avi.begin() + 12, junk.begin(), junk.end());
    const std::uint32_t riffSize = static_cast<std::uint32_t>(avi.size() - 8);
    std::memcpy(avi.data() + 4, &riffSize, 4);
    WriteFile(Dir() + "controls.avi", avi);

    ASSERT_EQ(AnalyseAviFile((Dir() + "controls.avi").c_str()), 0) << lastErrorText;
    EXPECT_STREQ(info.videoFourCC, "cvid");
    EXPECT_EQ(info.audioFormatTag, pcm);
}

// The platform's device names stand for devices in any folder and with any
// extension: the reader never opens one.
TEST_F(PlatformServices, whatIsNotARegularFileFailsWithItsKindAndIsNotOpened)
{
    ASSERT_EQ(_mkdir((Dir() + "folder.avi").c_str()), 0);
    const struct {
        std::string path;
        int openError;
    } cases[] = {
        {Dir() + "folder.avi", fileReadIsDirectory},
        {Dir() + "folder.avi\\", fileReadIsDirectory},
        {"NUL", fileReadIsDevice},
        {Dir() + "nul.avi", fileReadIsDevice},
        {Dir() + "Com1.avi", fileReadIsDevice},
        {"\\\\.\\NUL", fileReadIsDevice},
        {"nul:", fileReadIsDevice},
        {"COM1:", fileReadIsDevice},
        {Dir() + "lpt1.avi:", fileReadIsDevice},
        {Dir() + "missing.avi", fileReadNotFound},
        {Dir() + "missing\\clip.avi", fileReadNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ReadAviHeaders(c.path.c_str()), -1);
        EXPECT_EQ(lastOpenError, c.openError) << FileReadErrorText(lastOpenError);
    }
}

TEST_F(PlatformServices, listingGivesThePlatformsAttributesAndTheMaskLeavesHiddenFilesOut)
{
    const std::string d = Dir();
    WriteFile(d + "plain.avi", riff::typicalAvi());
    WriteFile(d + "hidden.avi", riff::typicalAvi());
    WriteFile(d + "readonly.avi", riff::typicalAvi());
    WriteFile(d + "UPPER.AVI", riff::typicalAvi());
    WriteFile(d + "notes.txt", {});
    ASSERT_EQ(_mkdir((d + "sub.avi").c_str()), 0);
    ASSERT_EQ(_mkdir((d + "hidden dir").c_str()), 0);
    WriteFile(d + "sub.avi\\inner.avi", riff::typicalAvi());
    WriteFile(d + "hidden dir\\unseen.avi", riff::typicalAvi());
    ASSERT_TRUE(win32test::SetAttributes((d + "hidden.avi").c_str(), win32test::hidden));
    ASSERT_TRUE(win32test::SetAttributes((d + "hidden dir").c_str(), win32test::hidden));
    ASSERT_TRUE(win32test::SetAttributes((d + "readonly.avi").c_str(), win32test::readOnly));

    std::vector<std::pair<std::string, DWORD>> files;
    ffblk block;
    for (int done = findfirst((d + "*.avi").c_str(), &block, FA_RDONLY | FA_ARCH); done == 0; done = findnext(&block))
        files.emplace_back(block.ff_name, block.ff_attrib);
    std::sort(files.begin(), files.end());
    const std::vector<std::pair<std::string, DWORD>> expectedFiles = {
        {"UPPER.AVI", FA_ARCH}, {"plain.avi", FA_ARCH}, {"readonly.avi", FA_ARCH | FA_RDONLY}};
    EXPECT_EQ(files, expectedFiles);

    std::vector<std::pair<std::string, DWORD>> directories;
    for (int done = findfirst((d + "*.*").c_str(), &block, FA_DIREC); done == 0; done = findnext(&block))
        if (block.ff_attrib & FA_DIREC)
            directories.emplace_back(block.ff_name, block.ff_attrib);
    std::sort(directories.begin(), directories.end());
    const std::vector<std::pair<std::string, DWORD>> expectedDirectories = {
        {".", FA_DIREC}, {"..", FA_DIREC}, {"hidden dir", FA_DIREC | FA_HIDDEN}, {"sub.avi", FA_DIREC}};
    EXPECT_EQ(directories, expectedDirectories);

    std::vector<std::string> scanned;
    ScanDirectoryWith(d, true, [&](const std::string& path) { scanned.push_back(path.substr(d.size())); });
    const std::vector<std::string> expectedScan = {"UPPER.AVI", "plain.avi", "readonly.avi", "sub.avi\\inner.avi"};
    std::sort(scanned.begin(), scanned.end() - 1);
    EXPECT_EQ(scanned, expectedScan);

    win32test::SetAttributes((d + "readonly.avi").c_str(), win32test::normal); // so that it can be removed
}

// A folder's read-only attribute protects nothing on Windows (the shell sets
// it on customised folders; Wine gives it to a 0555 folder): the walk
// enters it, and an archive one, and still keeps hidden and system ones out.
TEST_F(PlatformServices, walkEntersReadOnlyAndArchiveFoldersButNotHiddenOrSystemOnes)
{
    const std::string d = Dir();
    const struct {
        const char* folder;
        std::uint32_t attributes;
        bool entered;
    } folders[] = {
        {"plain", win32test::normal, true},
        {"readonly", win32test::readOnly, true},
        {"archive", win32test::archive, true},
        {"readonly archive", win32test::readOnly | win32test::archive, true},
        {"hidden", win32test::hidden, false},
        {"system", win32test::systemFile, false},
    };
    std::vector<std::string> expected;
    for (const auto& f : folders) {
        ASSERT_EQ(_mkdir((d + f.folder).c_str()), 0);
        WriteFile(d + f.folder + "\\clip.avi", riff::typicalAvi());
        ASSERT_TRUE(win32test::SetAttributes((d + f.folder).c_str(), f.attributes)) << f.folder;
        // Wine keeps no archive attribute on a folder: the rule's own test covers it.
        const std::uint32_t kept = f.attributes & ~win32test::archive & ~win32test::normal;
        ASSERT_EQ(win32test::Attributes((d + f.folder).c_str()) & ~win32test::archive, win32test::directory | kept)
            << f.folder;
        if (f.entered)
            expected.push_back(std::string(f.folder) + "\\clip.avi");
    }

    std::vector<std::string> scanned;
    ScanDirectoryWith(d, true, [&](const std::string& path) { scanned.push_back(path.substr(d.size())); });
    std::sort(scanned.begin(), scanned.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(scanned, expected);

    for (const auto& f : folders)
        win32test::SetAttributes((d + f.folder).c_str(), win32test::normal); // so that they can be removed
}

// The platform matches "*.avi" against short 8.3 names too: Z~1.AVI stands
// for z.avix. Only names that match themselves are listed.
TEST_F(PlatformServices, namesMatchedOnlyThroughTheirShortNamesAreNotListed)
{
    const std::string d = Dir();
    for (const char* name : {"z.avix", "v.avi~", "clip.avi", "long name.AVI", "movie.avi.bak"})
        WriteFile(d + name, riff::typicalAvi());

    std::vector<std::string> listed;
    ffblk block;
    for (int done = findfirst((d + "*.avi").c_str(), &block, FA_RDONLY | FA_ARCH); done == 0; done = findnext(&block))
        listed.push_back(block.ff_name);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"clip.avi", "long name.AVI"}));

    std::vector<std::string> scanned;
    ScanDirectoryWith(d, false, [&](const std::string& path) { scanned.push_back(path.substr(d.size())); });
    std::sort(scanned.begin(), scanned.end());
    EXPECT_EQ(scanned, listed);
}

// A path of 260 characters or more (five nested 51-character folders) is
// listed and read whole, and named directly too.
TEST_F(PlatformServices, pathsLongerThanMaxPathAreListedAndRead)
{
    std::string deep = Dir();
    for (char c = 'a'; c <= 'e'; ++c)
        deep += std::string(51, c) + "\\";
    ASSERT_GT(deep.size() + 8, 260u);
    // The fixture is written through the platform's extended form.
    std::string folder = Dir();
    for (char c = 'a'; c <= 'e'; ++c)
        ASSERT_TRUE(win32test::MakeFolder(folder += std::string(51, c) + "\\"));
    const riff::Bytes avi = riff::typicalAvi("cvid", pcm);
    ASSERT_TRUE(win32test::WriteWholeFile(deep + "deep.avi", avi.data(), avi.size()));
    WriteFile(Dir() + "top.avi", avi);

    std::vector<std::string> scanned;
    std::vector<std::string> failed;
    ScanDirectoryWith(
        Dir(), true, [&](const std::string& path) { scanned.push_back(path); },
        [&](const std::string& where, int) { failed.push_back(where); });
    EXPECT_EQ(failed, std::vector<std::string>{});
    std::sort(scanned.begin(), scanned.end());
    ASSERT_EQ(scanned, (std::vector<std::string>{deep + "deep.avi", Dir() + "top.avi"}));

    ASSERT_EQ(AnalyseAviFile(scanned[0].c_str()), 0) << lastErrorText << " " << FileReadErrorText(lastOpenError);
    EXPECT_STREQ(info.videoFourCC, "cvid");
    EXPECT_EQ(AnalyseAviFile((deep + "missing.avi").c_str()), -1);
    EXPECT_EQ(lastOpenError, fileReadNotFound);

    win32test::RemoveTree(Dir() + std::string(51, 'a'));
}

// The platform's own path resolution cuts a space or a dot at the end of a
// name; the listing gives the names whole, and they are found as listed.
TEST_F(PlatformServices, foldersWhoseNamesEndInASpaceOrADotAreScanned)
{
    const std::string d = Dir();
    const riff::Bytes avi = riff::typicalAvi("cvid", pcm);
    for (const char* folder : {"trailing space ", "trailing dot.", "both. "}) {
        ASSERT_TRUE(win32test::MakeFolder(d + folder)) << folder;
        ASSERT_TRUE(win32test::WriteWholeFile(d + folder + "\\clip.avi", avi.data(), avi.size())) << folder;
    }
    std::vector<std::string> scanned;
    std::vector<std::string> failed;
    ScanDirectoryWith(
        d, true, [&](const std::string& path) { scanned.push_back(path.substr(d.size())); },
        [&](const std::string& where, int error) { failed.push_back(where + ": " + FileReadErrorText(error)); });
    EXPECT_EQ(failed, std::vector<std::string>{});
    std::sort(scanned.begin(), scanned.end());
    EXPECT_EQ(scanned, (std::vector<std::string>{"both. \\clip.avi", "trailing dot.\\clip.avi",
                                                 "trailing space \\clip.avi"}));
    for (const std::string& path : scanned)
        EXPECT_EQ(AnalyseAviFile((d + path).c_str()), 0) << path << ": " << FileReadErrorText(lastOpenError);

    for (const char* folder : {"trailing space ", "trailing dot.", "both. "})
        win32test::RemoveTree(d + folder);
}

// Another program holds the file open and shares it with no one.
TEST_F(PlatformServices, fileHeldOpenWithoutSharingIsInUse)
{
    const std::string path = Dir() + "held.avi";
    WriteFile(path, riff::typicalAvi("cvid", pcm));
    {
        const win32test::HeldOpen held(path.c_str());
        ASSERT_TRUE(held.held());
        EXPECT_EQ(AnalyseAviFile(path.c_str()), -1);
        EXPECT_EQ(lastOpenError, fileReadInUse);
        EXPECT_STREQ(FileReadErrorText(lastOpenError), "In use by another program");
    }
    EXPECT_EQ(AnalyseAviFile(path.c_str()), 0);
}

// A compressor registered with a driver file that is nowhere the platform
// loads drivers from is not installed; the inventory lists it and says why.
TEST_F(PlatformServices, compressorWhoseDriverFileIsMissingIsNotInstalled)
{
    const win32test::CompressorEntry entry("xvid", "missing.dll");
    ASSERT_TRUE(entry.set());
    ICINFO compressor{};
    ASSERT_NE(ICInfo(ICTYPE_VIDEO, mmioFOURCC('x', 'v', 'i', 'd'), &compressor), 0); // the manager lists it
    EXPECT_EQ(WideToAnsi(compressor.szDriver, std::size(compressor.szDriver)), "missing.dll");

    WriteFile(Dir() + "xvid.avi", riff::typicalAvi("xvid", pcm));
    ASSERT_EQ(AnalyseAviFile((Dir() + "xvid.avi").c_str()), 0) << lastErrorText;
    EXPECT_EQ(info.videoSupported, 0);
    EXPECT_STREQ(info.videoDriverFile, "");

    const std::vector<CodecRow> rows = ListVideoCodecs(lstrcmpA);
    const auto xvid = std::find_if(rows.begin(), rows.end(), [](const CodecRow& row) { return row.id == "xvid"; });
    ASSERT_NE(xvid, rows.end());
    EXPECT_EQ(xvid->version, "Driver file missing");
    const auto cvid = std::find_if(rows.begin(), rows.end(), [](const CodecRow& row) { return row.id == "cvid"; });
    ASSERT_NE(cvid, rows.end());
    EXPECT_EQ(cvid->version, ""); // Wine's own driver file is there, without version information
}

TEST_F(PlatformServices, utf8NamesAreListedAndOpened)
{
    const std::string name = "\xD0\xB2\xD0\xB8\xD0\xB4\xD0\xB5\xD0\xBE.avi"; // "видео.avi"
    WriteFile(Dir() + name, riff::typicalAvi("cvid", pcm));

    std::vector<std::string> scanned;
    ScanDirectoryWith(Dir(), false, [&](const std::string& path) { scanned.push_back(path); });
    ASSERT_EQ(scanned, std::vector<std::string>{Dir() + name});

    EXPECT_EQ(AnalyseAviFile(scanned[0].c_str()), 0) << lastErrorText;
}

// NTFS takes names of 255 UTF-16 units: 85 CJK characters are 255 bytes in
// UTF-8 and more with ".avi". Each is listed, read and entered; none is left
// out without a word.
TEST_F(PlatformServices, namesLongerThan255BytesAreListedAndOpened)
{
    std::string longest; // 251 characters of 3 bytes, then ".avi": 255 units, 757 bytes
    for (int i = 0; i < 251; ++i)
        longest += "\xE6\x98\xA0"; // U+6620
    const std::string cjk85 = longest.substr(0, 85 * 3);
    const std::vector<std::string> names = {cjk85 + ".avi", longest + ".avi"};
    // Wine keeps each name as a Linux file name, of at most 255 bytes.
    if (std::FILE* probe = std::fopen((Dir() + names[0]).c_str(), "wb"))
        std::fclose(probe);
    else
        GTEST_SKIP() << "this file system holds no name longer than 255 bytes in UTF-8 (Wine on Linux)";
    for (const std::string& name : names)
        WriteFile(Dir() + name, riff::typicalAvi("cvid", pcm));
    ASSERT_TRUE(win32test::MakeFolder(Dir() + cjk85 + "\\"));
    WriteFile(Dir() + cjk85 + "\\inner.avi", riff::typicalAvi("cvid", pcm));

    std::vector<std::string> scanned;
    ScanDirectoryWith(Dir(), true, [&](const std::string& path) { scanned.push_back(path.substr(Dir().size())); });
    std::sort(scanned.begin(), scanned.end());
    std::vector<std::string> expected = {names[0], names[1], cjk85 + "\\inner.avi"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(scanned, expected);
    for (const std::string& path : scanned)
        EXPECT_EQ(AnalyseAviFile((Dir() + path).c_str()), 0) << lastErrorText;
}

TEST_F(PlatformServices, listOrderIsThePlatformsLocaleAwareCaseSensitiveOne)
{
    std::vector<std::string> names = {"B.avi", "b.avi", "A.avi", "a.avi", "c.avi"};
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return lstrcmpA(a.c_str(), b.c_str()) < 0; });
    EXPECT_EQ(names, (std::vector<std::string>{"a.avi", "A.avi", "b.avi", "B.avi", "c.avi"}));
    EXPECT_EQ(lstrcmpA(nullptr, ""), 0);
    // Texts the platform finds equal are still put in one fixed order.
    for (const auto& [a, b] : {std::pair{"a\x01.avi", "a.avi"}, std::pair{"caf\xC3\xA9.avi", "cafe\xCC\x81.avi"}}) {
        EXPECT_NE(lstrcmpA(a, b), 0) << a;
        EXPECT_EQ(lstrcmpA(a, b) < 0, lstrcmpA(b, a) > 0) << a;
    }
}

// What a started command writes to its pipe, to the end.
std::string ReadAll(std::FILE* pipe)
{
    std::string out;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, got);
    return out;
}

// kinotell-report.exe as a user runs it: UTF-8 paths in and out, paths
// built with backslashes, CSV lines ending in CR LF (standard output in
// binary mode), the real driver files.
class ReportProgram : public PlatformServices {
protected:
    std::string Run(const std::string& arguments)
    {
        // From the test's working directory, tests\ in the build folder.
        const std::string command = "..\\report\\kinotell-report.exe " + arguments;
        std::FILE* pipe = _popen(command.c_str(), "rb");
        if (!pipe)
            return "cannot start " + command;
        const std::string out = ReadAll(pipe);
        EXPECT_EQ(_pclose(pipe), 0) << out;
        return out;
    }

    const std::string folder = "\xD0\xB2\xD0\xB8\xD0\xB4\xD0\xB5\xD0\xBE"; // "видео"
};

TEST_F(ReportProgram, namesTheDriverFilesOfAFolderWalkedWithBackslashes)
{
    ASSERT_EQ(_mkdir((Dir() + folder).c_str()), 0);
    WriteFile(Dir() + folder + "\\clip.avi", riff::typicalAvi("cvid", pcm));

    for (const std::string& arguments : {"-r --format csv \"" + dir.path().string() + "\"",
                                         "--format csv \"" + Dir() + folder + "\""}) {
        SCOPED_TRACE(arguments);
        const std::string out = Run(arguments);
        EXPECT_EQ(out.find("\r\r\n"), std::string::npos) << out;
        EXPECT_NE(out.find("\r\n"), std::string::npos) << out;
        EXPECT_NE(out.find(Dir() + folder + "\\clip.avi,"), std::string::npos) << out;
        EXPECT_NE(Lower(out).find(",iccvid.dll,"), std::string::npos) << out;
    }
}

// The cases a scan used to lose without a word, through the program: a
// read-only folder, a path longer than MAX_PATH, names matched only by their
// 8.3 names, folders named with a trailing space or dot; and "nul:".
TEST_F(ReportProgram, scanListsEveryFileAndOnlyThoseWhoseNamesMatch)
{
    const std::string d = Dir();
    const riff::Bytes avi = riff::typicalAvi("cvid", pcm);
    std::string deep = d;
    for (char c = 'a'; c <= 'e'; ++c)
        ASSERT_TRUE(win32test::MakeFolder(deep += std::string(51, c) + "\\"));
    const std::vector<std::string> files = {"plain.avi", "readonly\\in-readonly.avi", "space \\in-space.avi",
                                            "dot.\\in-dot.avi", deep.substr(d.size()) + "deep.avi"};
    for (const char* name : {"readonly", "space ", "dot."})
        ASSERT_TRUE(win32test::MakeFolder(d + name));
    for (const std::string& file : files)
        ASSERT_TRUE(win32test::WriteWholeFile(d + file, avi.data(), avi.size())) << file;
    for (const char* decoy : {"z.avix", "v.avi~"})
        ASSERT_TRUE(win32test::WriteWholeFile(d + decoy, avi.data(), avi.size()));
    ASSERT_TRUE(win32test::SetAttributes((d + "readonly").c_str(), win32test::readOnly));

    const std::string out = Run("-r --format csv \"" + dir.path().string() + "\"");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), static_cast<long>(files.size()) + 1) << out;
    for (const std::string& file : files)
        EXPECT_NE(out.find(d + file + ",0,,,0,both,cvid,"), std::string::npos) << file << "\n" << out;

    std::FILE* pipe = _popen("..\\report\\kinotell-report.exe --format csv nul: 2>&1", "rb");
    ASSERT_NE(pipe, nullptr);
    const std::string device = ReadAll(pipe);
    EXPECT_EQ(_pclose(pipe), 1);
    EXPECT_NE(device.find("Error on opening (Is a device)"), std::string::npos) << device;

    win32test::SetAttributes((d + "readonly").c_str(), win32test::normal);
    for (const char* name : {"space ", "dot.", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})
        win32test::RemoveTree(d + name);
}

TEST_F(ReportProgram, slashQuestionMarkAsksForTheHelpInBothPrograms)
{
    EXPECT_TRUE(Run("/?").starts_with("Usage: kinotell-report")) << Run("/?");
    std::FILE* pipe = _popen("..\\app\\Kinotell.exe /?", "rb");
    ASSERT_NE(pipe, nullptr);
    const std::string help = ReadAll(pipe);
    EXPECT_EQ(_pclose(pipe), 0);
    EXPECT_TRUE(help.starts_with("Usage: kinotell")) << help;
}

// A console shows UTF-16 whatever its code page; a redirected stream gets
// the UTF-8 bytes (the report's output through a pipe, above).
TEST_F(PlatformServices, textForAConsoleIsWrittenAsUtf16WhateverItsCodePage)
{
    const win32test::OwnConsole console(437);
    ASSERT_TRUE(console.open());
    std::FILE* screen = std::fopen("CONOUT$", "w+"); // as a console's own streams are
    ASSERT_NE(screen, nullptr);
    std::fputs("[", screen); // buffered: goes first
    EXPECT_TRUE(WriteText(screen, "caf\xC3\xA9 d\xC3\xA9j\xC3\xA0 vu ]"));
    std::fclose(screen);
    EXPECT_EQ(console.TopLine(), "[caf\xC3\xA9 d\xC3\xA9j\xC3\xA0 vu ]");

    std::FILE* file = std::fopen((Dir() + "out.txt").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(WriteText(file, "caf\xC3\xA9"));
    std::fclose(file);
    std::FILE* back = std::fopen((Dir() + "out.txt").c_str(), "rb");
    char bytes[16] = {};
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, back), 5u);
    std::fclose(back);
    EXPECT_EQ(std::string(bytes), "caf\xC3\xA9");
}

TEST_F(ReportProgram, listsTheInstalledCodecs)
{
    EXPECT_NE(Run("--video-codecs --format csv").find("cvid,"), std::string::npos);
    EXPECT_NE(Run("--audio-codecs --format json").find("\"Id\":\"0x0055\""), std::string::npos);
}

} // namespace
