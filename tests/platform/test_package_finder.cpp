// The packages that would add a missing codec, looked up in APT's lists:
// over a scratch APT root built here, and over the machine's own lists.

#include "apt_package_finder.h"
#include "apt_root.h"
#include "codec_packages.h"
#include "loaded_package_finder.h"
#include "registry_in_memory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using Names = std::vector<std::string>;

constexpr WORD ac3 = 0x2000;
constexpr WORD mp3 = 0x0055;

// One package decodes MPEG-2 video and AC-3, another MPEG-2 video only;
// one lists a caps entry that does not parse among good ones; H.264 is
// decoded only by a package that is installed and by one of another
// architecture.
const std::vector<AptRecord> available = {
    {"kt-mpeg", "amd64", "video/mpeg, mpegversion=(int){ 1, 2 }, systemstream=(boolean)false; audio/x-ac3"},
    {"kt-mpeg2-only", "all", "video/mpeg, mpegversion=(int)2, systemstream=(boolean)false"},
    {"kt-broken", "amd64", "video/x-h263, variant=(string; video/x-divx, divxversion=(int)3"},
    {"kt-installed", "amd64", "video/x-h264"},
    {"kt-foreign", "i386", "video/x-h264; audio/mpeg, mpegversion=(int)1, layer=(int)3"},
    {"kt-no-decoders", "amd64", ""},
};
const std::vector<AptRecord> installed = {{"kt-installed", "amd64", "video/x-h264"}};

TEST(AptPackageFinder, namesThePackagesNotInstalledOfThisArchitectureWhoseDecodersTakeTheCodec)
{
    const AptRoot root(available, installed);
    AptPackageFinder finder({root.Root(), root.Settings()});
    struct Case {
        const char* what;
        bool video;
        DWORD code;
        Names packages;
    };
    const Case cases[] = {
        {"several", true, mmioFOURCC('m', 'p', 'g', '2'), {"kt-mpeg", "kt-mpeg2-only"}},
        {"one", false, ac3, {"kt-mpeg"}},
        {"beside a caps entry that does not parse", true, mmioFOURCC('D', 'I', 'V', '3'), {"kt-broken"}},
        {"installed, or of another architecture", true, mmioFOURCC('H', '2', '6', '4'), {}},
        {"another architecture only", false, mp3, {}},
        {"decoded by none", true, mmioFOURCC('c', 'v', 'i', 'd'), {}},
        {"a code the demuxer does not know", true, mmioFOURCC('K', 'T', '0', '0'), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.video ? finder.PackagesForCompressor(c.code) : finder.PackagesForFormatTag(static_cast<WORD>(c.code)),
                  c.packages);
    }
    EXPECT_EQ(finder.OpenError(), "");
    // The cache is built in memory: nothing is written where APT keeps it.
    EXPECT_EQ(root.CacheFiles(), Names());
}

TEST(AptPackageFinder, recordsWhoseCapsTakeEveryCodecOrAreMalformedNameNothingAndPrintNothing)
{
    constexpr WORD aLaw = 0x0006;
    constexpr WORD muLaw = 0x0007;
    const AptRoot root({{"kt-any", "amd64", "ANY"},
                        {"kt-empty", "amd64", "EMPTY"},
                        {"kt-malformed", "amd64", "audio/x-alaw, rate=(int)[ 999, 1 ], channels=(int)[ 5, 1 ]; audio/x-mulaw"}},
                       {});
    AptPackageFinder finder({root.Root(), root.Settings()});
    testing::internal::CaptureStderr();
    EXPECT_EQ(finder.PackagesForCompressor(mmioFOURCC('c', 'v', 'i', 'd')), Names());
    EXPECT_EQ(finder.PackagesForFormatTag(aLaw), Names());
    EXPECT_EQ(finder.PackagesForFormatTag(muLaw), Names{"kt-malformed"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(AptPackageFinder, withoutListsOrWithoutAnAptRootNothingIsNamedAndNothingFails)
{
    const AptRoot noLists(available, installed, false);
    AptPackageFinder beforeUpdate({noLists.Root(), noLists.Settings()});
    EXPECT_EQ(beforeUpdate.PackagesForCompressor(mmioFOURCC('m', 'p', 'g', '2')), Names());
    EXPECT_EQ(beforeUpdate.OpenError(), "");

    const riff::TempDir empty;
    AptPackageFinder noRoot({(empty.path() / "missing").string(), {}});
    EXPECT_EQ(noRoot.PackagesForFormatTag(ac3), Names());
}

// A module that is not there, or not a module: nothing is named, and why is kept.
TEST(LoadedPackageFinder, aModuleThatCannotBeLoadedNamesNothing)
{
    const riff::TempDir dir;
    const std::string notAModule = dir.write("libkinotell_packages.so", riff::Bytes(64, 'x')).string();
    for (const std::string& path : {(dir.path() / "missing.so").string(), notAModule}) {
        SCOPED_TRACE(path);
        LoadedPackageFinder finder(path);
        EXPECT_EQ(finder.PackagesForCompressor(mmioFOURCC('m', 'p', 'g', '2')), Names());
        EXPECT_NE(finder.LoadError(), "");
    }
}

// The answers the codec layer keeps: one question per code while a finder
// is set, and none at all without one.
class CountingFinder final : public CodecPackageFinder {
public:
    Names PackagesForCompressor(FOURCC) override
    {
        ++asked;
        return {"a-package"};
    }
    Names PackagesForFormatTag(WORD) override
    {
        ++asked;
        return {};
    }
    int asked = 0;
};

TEST(CodecPackages, eachCodeIsAskedOnceWhileTheFinderIsSet)
{
    EXPECT_EQ(PackagesAddingCompressor(mmioFOURCC('m', 'p', 'g', '2')), Names());
    CountingFinder counting;
    {
        const ScopedCodecPackageFinder use(&counting);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(PackagesAddingCompressor(mmioFOURCC('m', 'p', 'g', '2')), Names{"a-package"});
            EXPECT_EQ(PackagesAddingFormatTag(ac3), Names());
        }
        EXPECT_EQ(PackagesAddingFormatTag(0x10000), Names());
        EXPECT_EQ(counting.asked, 2);
    }
    EXPECT_EQ(PackagesAddingCompressor(mmioFOURCC('m', 'p', 'g', '2')), Names());
}

// A finder whose compressor question waits until the test lets it end.
class WaitingFinder final : public CodecPackageFinder {
public:
    Names PackagesForCompressor(FOURCC) override
    {
        asking.set_value();
        letGo.get_future().wait();
        return {"slow-package"};
    }
    Names PackagesForFormatTag(WORD) override { return {"quick-package"}; }
    std::promise<void> asking;
    std::promise<void> letGo;
};

// A kept answer is read while another question is being asked, which a
// window's thread must never wait for; one never asked is not kept.
TEST(CodecPackages, keptAnswersAreReadWithoutWaitingForAQuestionBeingAsked)
{
    EXPECT_EQ(KeptPackagesAddingCompressor(mmioFOURCC('m', 'p', 'g', '2')), Names());
    WaitingFinder waiting;
    const ScopedCodecPackageFinder use(&waiting);
    EXPECT_EQ(KeptPackagesAddingFormatTag(ac3), std::nullopt);
    EXPECT_EQ(PackagesAddingFormatTag(ac3), Names{"quick-package"});
    std::thread asker([] { EXPECT_EQ(PackagesAddingCompressor(mmioFOURCC('m', 'p', 'g', '2')), Names{"slow-package"}); });
    waiting.asking.get_future().wait();
    EXPECT_EQ(KeptPackagesAddingFormatTag(ac3), Names{"quick-package"});
    EXPECT_EQ(KeptPackagesAddingCompressor(mmioFOURCC('m', 'p', 'g', '2')), std::nullopt);
    waiting.letGo.set_value();
    asker.join();
    EXPECT_EQ(KeptPackagesAddingCompressor(mmioFOURCC('m', 'p', 'g', '2')), Names{"slow-package"});
}

bool HasPackageLists()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/var/lib/apt/lists", error))
        if (entry.path().filename().string().find("_Packages") != std::string::npos)
            return true;
    return false;
}

bool Installed(const std::string& package)
{
    std::ifstream status("/var/lib/dpkg/status");
    std::string line;
    bool inPackage = false;
    while (std::getline(status, line)) {
        if (line.starts_with("Package: "))
            inPackage = line == "Package: " + package;
        else if (inPackage && line.starts_with("Status: "))
            return line.ends_with(" installed");
    }
    return false;
}

// From the machine's own lists: MPEG-2 video and AC-3 are decoded by
// gstreamer1.0-plugins-ugly (and by others, such as gstreamer1.0-libav).
TEST(AptPackageFinder, theMachinesListsNameTheUglyPluginsForMpeg2VideoAndAc3)
{
    if (!HasPackageLists())
        GTEST_SKIP() << "no package lists: apt-get update has not run";
    if (Installed("gstreamer1.0-plugins-ugly"))
        GTEST_SKIP() << "gstreamer1.0-plugins-ugly is installed";
    AptPackageFinder finder;
    for (const Names& names : {finder.PackagesForCompressor(mmioFOURCC('m', 'p', 'g', '2')), finder.PackagesForFormatTag(ac3)}) {
        EXPECT_NE(std::find(names.begin(), names.end(), "gstreamer1.0-plugins-ugly"), names.end())
            << testing::PrintToString(names);
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    }
    EXPECT_EQ(finder.OpenError(), "");
}

} // namespace
