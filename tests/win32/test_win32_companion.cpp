// The 32-bit companion and the 64-bit side that runs it, under Wine with its
// 32-bit half: the test drivers are installed each in one view only (KT32
// for 32-bit programs, KT64 for 64-bit ones), and each view lists its own.
// Then every way the companion can fail, each with its one-line reason.

#include "acm.h"
#include "avi_info.h"
#include "avi_reader.h"
#include "codec_backend.h"
#include "companion_codec_backend.h"
#include "driver_version_info.h"
#include "file_attributes.h"
#include "riff_builder.h"
#include "stream_analysis.h"
#include "vfw.h"
#include "win32_codec_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr FOURCC kt32 = mmioFOURCC('K', 'T', '3', '2');
constexpr FOURCC kt64 = mmioFOURCC('K', 'T', '6', '4');
constexpr WORD kt32Tag = 0x4B32;
constexpr WORD kt64Tag = 0x4B64;

bool CopyFileForTest(const std::string& from, const std::string& to)
{
    std::error_code error;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
}

std::string TestsFolder()
{
    return std::filesystem::current_path().string();
}

// The test drivers installed for the whole run: the managers of a process
// read the audio drivers once, when it starts, so each view is asked in a
// process started after this (the companion, the report).
class InstalledTestDrivers : public testing::Environment {
public:
    void SetUp() override
    {
        using win32test::InstalledDriver;
        using win32test::ProgramBits;
        const std::string tests = TestsFolder() + "\\";
        if (SystemRuns32BitPrograms()) {
            drivers_.push_back(std::make_unique<InstalledDriver>(ProgramBits::bits32, "vidc.KT32", tests + "kt32.dll"));
            drivers_.push_back(
                std::make_unique<InstalledDriver>(ProgramBits::bits32, "msacm.kt32", tests + "kt32acm.dll"));
        }
        drivers_.push_back(std::make_unique<InstalledDriver>(ProgramBits::bits64, "vidc.KT64", tests + "kt64.dll"));
        drivers_.push_back(std::make_unique<InstalledDriver>(ProgramBits::bits64, "msacm.kt64", tests + "kt64acm.dll"));
        for (const auto& driver : drivers_)
            ASSERT_TRUE(driver->installed());
    }
    void TearDown() override { drivers_.clear(); }

private:
    std::vector<std::unique_ptr<win32test::InstalledDriver>> drivers_;
};

const testing::Environment* const installed = testing::AddGlobalTestEnvironment(new InstalledTestDrivers);

std::vector<DWORD> AudioTags()
{
    std::vector<DWORD> tags;
    acmDriverEnum(
        [](HACMDRIVERID id, DWORD_PTR instance, DWORD) -> BOOL {
            auto& found = *reinterpret_cast<std::vector<DWORD>*>(instance);
            ACMDRIVERDETAILSA details{};
            details.cbStruct = sizeof details;
            HACMDRIVER had = nullptr;
            if (acmDriverDetailsA(id, &details, 0) != MMSYSERR_NOERROR || acmDriverOpen(&had, id, 0) != MMSYSERR_NOERROR)
                return 1;
            for (DWORD i = 0; i < details.cFormatTags; ++i) {
                ACMFORMATTAGDETAILSA tag{};
                tag.cbStruct = sizeof tag;
                tag.dwFormatTagIndex = i;
                if (acmFormatTagDetailsA(had, &tag, ACM_FORMATTAGDETAILSF_INDEX) == MMSYSERR_NOERROR)
                    found.push_back(tag.dwFormatTag);
            }
            acmDriverClose(had, 0);
            return 1;
        },
        reinterpret_cast<DWORD_PTR>(&tags), 0);
    return tags;
}

bool Lists(const std::vector<DWORD>& tags, DWORD tag)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

std::vector<std::string> VideoCodes()
{
    std::vector<std::string> codes;
    ICINFO info{};
    for (DWORD i = 0; ICInfo(ICTYPE_VIDEO, i, &info); ++i)
        codes.emplace_back(reinterpret_cast<const char*>(&info.fccHandler), 4);
    return codes;
}

// Why the real companion cannot answer here, if it cannot: a prefix that
// runs no 32-bit programs (made so where the kernel runs none), or a kernel
// that runs none (Wine's 32-bit loader cannot start). The tests that need it
// then say so and stop; test_win32_companion_views proves the views with a
// 64-bit stand-in.
std::string NoRealCompanion(const CodecBackend& companion)
{
    if (!SystemRuns32BitPrograms())
        return "this Windows runs no 32-bit programs";
    if (companion.LoadError().find("could not be started") != std::string::npos)
        return companion.LoadError();
    return {};
}

std::string Output(const std::string& command)
{
    std::FILE* pipe = _popen(command.c_str(), "rb");
    if (!pipe)
        return "cannot start " + command;
    std::string out;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, got);
    _pclose(pipe);
    return out;
}

TEST(Companion, isFoundBesideTheProgramAndThisWindowsRuns32BitProgramsWhereItHasSysWOW64)
{
    EXPECT_EQ(SystemRuns32BitPrograms(), std::filesystem::is_directory("C:\\windows\\syswow64"));
    EXPECT_EQ(CompanionPath(), TestsFolder() + "\\kinotell-codecs32.exe");
}

// The companion's inventory holds the 32-bit drivers and Wine's own, the
// 64-bit process's managers the 64-bit ones and Wine's own.
TEST(Companion, eachViewListsItsOwnDriversAndWinesInBoth)
{
    const std::unique_ptr<CodecBackend> companion = MakeCompanionCodecBackend(CompanionPath());
    if (const std::string why = NoRealCompanion(*companion); !why.empty())
        GTEST_SKIP() << why;
    {
        ScopedCodecBackend use(*companion);
        ASSERT_EQ(companion->LoadError(), "");
        const std::vector<std::string> codes = VideoCodes();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), "KT32"), 1);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), "KT64"), 0);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), "cvid"), 1);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), "msvc"), 1);
        ICINFO info{};
        ASSERT_NE(ICInfo(ICTYPE_VIDEO, kt32, &info), 0);
        EXPECT_EQ(WideToAnsi(info.szDriver, std::size(info.szDriver)), "kt32.dll");
        EXPECT_TRUE(CodecDriverFileFound("kt32.dll"));
        EXPECT_EQ(ICInfo(ICTYPE_VIDEO, kt64, &info), 0);
        // The version information of the file in SysWOW64, as the 32-bit program read it.
        const DriverVersionInfo version = ReadDriverVersionInfo("kt32.dll");
        EXPECT_EQ(version.fileDescription.value_or("none"), "Kinotell test compressor driver, 32-bit");
        EXPECT_EQ(version.companyName.value_or("none"), "Aurele Kestrin");

        const std::vector<DWORD> tags = AudioTags();
        EXPECT_TRUE(Lists(tags, kt32Tag));
        EXPECT_FALSE(Lists(tags, kt64Tag));
        EXPECT_TRUE(Lists(tags, WAVE_FORMAT_PCM));
    }

    Win32CodecBackend own;
    ScopedCodecBackend use(own);
    const std::vector<std::string> codes = VideoCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "KT64"), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "KT32"), 0);
    EXPECT_EQ(ReadDriverVersionInfo("kt64.dll").fileDescription.value_or("none"),
              "Kinotell test compressor driver, 64-bit");
    // This process's audio drivers were read before the test drivers were
    // installed: a new 64-bit process tells.
    const std::string audio = Output("..\\report\\kinotell-report.exe --audio-codecs --format csv");
    EXPECT_NE(audio.find("0x4B64,"), std::string::npos) << audio;
    EXPECT_EQ(audio.find("0x4B32,"), std::string::npos) << audio;
}

// A file whose codecs only the 32-bit drivers provide, analysed with the
// companion's answers.
TEST(Companion, answersAFileAsThe32BitManagersWould)
{
    riff::TempDir dir;
    riff::WaveFormat wave;
    wave.formatTag = kt32Tag;
    wave.channels = 1;
    wave.samplesPerSec = 8000;
    wave.avgBytesPerSec = 1000;
    wave.blockAlign = 1;
    wave.bitsPerSample = 8;
    const riff::Bytes avi = riff::aviFile({riff::videoStreamList(riff::videoHeader("KT32")),
                                           riff::audioStreamList(riff::audioHeader(), wave)});
    const std::string path = dir.path().string() + "\\kt32.avi";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(avi.data()), static_cast<std::streamsize>(avi.size()));

    const std::unique_ptr<CodecBackend> companion = MakeCompanionCodecBackend(CompanionPath());
    if (const std::string why = NoRealCompanion(*companion); !why.empty())
        GTEST_SKIP() << why;
    ScopedCodecBackend use(*companion);
    AviInfo info{};
    currentInfo = &info;
    ASSERT_EQ(AnalyseAviFile(path.c_str()), 0) << lastErrorText;
    currentInfo = nullptr;
    EXPECT_EQ(info.videoSupported, 1);
    EXPECT_STREQ(info.videoDriverFile, "kt32.dll");
    EXPECT_EQ(info.audioSupported, 1);
    EXPECT_STREQ(info.audioCodecName, "Kinotell KT32 audio");
    EXPECT_STREQ(info.audioFormatText, "8000 Hz, KT32 mono");
}

// Asked and loaded any number of times, the companion runs once.
TEST(Companion, runsOnceForEveryQuestionOfItsBackend)
{
    riff::TempDir dir;
    const std::string folder = dir.path().string() + "\\";
    ASSERT_TRUE(CopyFileForTest(TestsFolder() + "\\companion_stand_in.exe", folder + "counted.exe"));
    {
        const std::unique_ptr<CodecBackend> companion = MakeCompanionCodecBackend(folder + "counted.exe");
        std::ifstream none(folder + "counted.starts");
        EXPECT_FALSE(none.good()); // not in the constructor
        companion->StartLoading();
        companion->StartLoading();
        ScopedCodecBackend use(*companion);
        ICINFO info{};
        EXPECT_EQ(ICInfo(ICTYPE_VIDEO, 0, &info), 0);
        EXPECT_EQ(AudioTags().size(), 0u);
        EXPECT_EQ(companion->LoadError(), "");
        EXPECT_FALSE(companion->Loading());
    }
    std::ifstream starts(folder + "counted.starts");
    std::string all((std::istreambuf_iterator<char>(starts)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "started\n");
}

// Every way the companion fails gives its reason, once, and questions that
// fail as with no driver; none crashes or hangs.
TEST(Companion, eachFailureSaysWhyAndAnswersNothing)
{
    riff::TempDir dir;
    const std::string folder = dir.path().string() + "\\";
    {
        std::ofstream(folder + "text.exe") << "not a program\n";
    }
    const struct {
        std::string name;
        std::string reason; // after "The 32-bit codec helper <path> "
    } cases[] = {
        {"missing.exe", "is missing"},
        {"text.exe", "is not a program this Windows can run"},
        {"crash.exe", "ended with status 0xC0000005"},
        {"hang.exe", "did not answer within 3 s"},
        {"status3.exe", "ended with status 3"},
        {"cut.exe", "printed no whole inventory: it is cut short"},
        {"hostile.exe", "printed no whole inventory: line 3 is not a whole record"},
        {"huge.exe", "printed more than 4 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + c.name;
        if (c.name != "missing.exe" && c.name != "text.exe") {
            ASSERT_TRUE(CopyFileForTest(TestsFolder() + "\\companion_stand_in.exe", path));
        }
        // A shorter limit than the companion's own, but room for a program
        // that ends at once to start on a busy machine under Wine (1 s was not).
        const std::unique_ptr<CodecBackend> companion = MakeCompanionCodecBackend(path, 3000);
        ScopedCodecBackend use(*companion);
        ICINFO info{};
        EXPECT_EQ(ICInfo(ICTYPE_VIDEO, 0, &info), 0);
        EXPECT_EQ(ICInfo(ICTYPE_VIDEO, mmioFOURCC('c', 'v', 'i', 'd'), &info), 0);
        ACMFORMATTAGDETAILSA tag{};
        tag.cbStruct = sizeof tag;
        tag.dwFormatTag = WAVE_FORMAT_PCM;
        EXPECT_NE(acmFormatTagDetailsA(nullptr, &tag, ACM_FORMATTAGDETAILSF_FORMATTAG), MMSYSERR_NOERROR);
        EXPECT_TRUE(AudioTags().empty());
        EXPECT_EQ(companion->LoadError(), "The 32-bit codec helper " + path + " " + c.reason);
    }
}

} // namespace
