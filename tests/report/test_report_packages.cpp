// kinotell-report naming the packages that would add a missing codec: a
// scripted codec backend that has almost nothing installed, and APT's lists
// in a scratch root. The details lines of -v and the JSON fields name them;
// every other output, and every file whose codecs are installed, stays as
// it was and costs no look-up.

#include "apt_package_finder.h"
#include "apt_root.h"
#include "codec_packages.h"
#include "fake_codec_backend.h"
#include "registry_in_memory.h"
#include "report_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr WORD pcm = 0x0001;
constexpr WORD ac3 = 0x2000;

// Forwards to another finder and counts the questions that reach it.
class CountingFinder final : public CodecPackageFinder {
public:
    explicit CountingFinder(CodecPackageFinder& inner) : inner_(inner) {}
    std::vector<std::string> PackagesForCompressor(FOURCC code) override
    {
        ++asked;
        return inner_.PackagesForCompressor(code);
    }
    std::vector<std::string> PackagesForFormatTag(WORD tag) override
    {
        ++asked;
        return inner_.PackagesForFormatTag(tag);
    }
    int asked = 0;

private:
    CodecPackageFinder& inner_;
};

class ReportNamingPackages : public testing::Test {
protected:
    ReportNamingPackages()
    {
        codecs.compressors = {{mmioFOURCC('c', 'v', 'i', 'd'), "iccvid.dll"}};
        codecs.drivers = {{"MS-PCM", 0x0A000000, {{pcm, "PCM"}}}};
    }

    std::string Write(const char* name, const char* code, WORD tag)
    {
        const std::string dir = files.path().string() + "/" + name + "/";
        files.write(std::string(name) + "/" + name + ".avi", VideoAudio(code, tag));
        return dir;
    }

    riff::TempDir files;
    FakeCodecBackend codecs;
    ScopedCodecBackend useCodecs{codecs};
    AptRoot root{{{"kt-mpeg", "amd64", "video/mpeg, mpegversion=(int){ 1, 2 }, systemstream=(boolean)false; audio/x-ac3"},
                  {"kt-mpeg2-only", "amd64", "video/mpeg, mpegversion=(int)2, systemstream=(boolean)false"}},
                 {}};
    AptPackageFinder apt{{root.Root(), root.Settings()}};
    CountingFinder finder{apt};
    ScopedCodecPackageFinder usePackages{&finder};
};

TEST_F(ReportNamingPackages, theDetailsLinesAndJsonNameThePackagesThatWouldAddAMissingCodec)
{
    const std::string dir = Write("missing", "mpg2", ac3);
    const Captured table = Report({"-v"}, dir);
    EXPECT_EQ(table.status, 0);
    EXPECT_NE(table.out.find("Video : format mpg2 (Unknown, not supported; kt-mpeg or kt-mpeg2-only would add it), size = "),
              std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find(", not supported; kt-mpeg would add it), "), std::string::npos) << table.out;

    const Captured json = Report({"--format", "json"}, dir);
    EXPECT_NE(json.out.find("\"videoSupported\":0,\"videoPackages\":[\"kt-mpeg\",\"kt-mpeg2-only\"],\"width\""),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"audioSupported\":0,\"audioPackages\":[\"kt-mpeg\"],\"channels\""), std::string::npos)
        << json.out;
    // One question per code for the whole process.
    EXPECT_EQ(finder.asked, 2);
}

TEST_F(ReportNamingPackages, aCodecNoPackageAddsGetsAnEmptyArrayBesideOneThatIsNamed)
{
    const Captured json = Report({"--format", "json"}, Write("one named", "mpg2", pcm));
    EXPECT_NE(json.out.find("\"videoPackages\":[\"kt-mpeg\",\"kt-mpeg2-only\"]"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"audioSupported\":1,\"audioPackages\":[],"), std::string::npos) << json.out;
}

// Where no package is named every output is the one without a finder, byte
// for byte; installed codecs, and outputs that name none, ask nothing.
TEST_F(ReportNamingPackages, withNothingNamedEveryOutputIsAsWithoutAFinder)
{
    const std::string installed = Write("installed", "cvid", pcm);
    const std::string unnamed = Write("no package", "KT00", pcm);
    const std::vector<std::vector<std::string>> outputs = {{}, {"-v"}, {"--format", "csv"}, {"--format", "json"}};
    std::vector<Captured> with;
    for (const std::string& dir : {installed, unnamed})
        for (const std::vector<std::string>& args : outputs)
            with.push_back(Report(args, dir));
    EXPECT_EQ(finder.asked, 1); // KT00's, once
    const std::string missing = Write("missing", "mpg2", ac3);
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--format", "csv"}})
        Report(args, missing);
    EXPECT_EQ(finder.asked, 1);

    const ScopedCodecPackageFinder none(nullptr);
    std::size_t i = 0;
    for (const std::string& dir : {installed, unnamed})
        for (const std::vector<std::string>& args : outputs) {
            SCOPED_TRACE(dir + " " + testing::PrintToString(args));
            const Captured without = Report(args, dir);
            EXPECT_EQ(with[i].out, without.out);
            EXPECT_EQ(with[i].err, without.err);
            ++i;
        }
}

// Codec libraries that could not be loaded: what is installed is unknown, so
// nothing is said to be missing, nor a package named.
TEST_F(ReportNamingPackages, codecLibrariesThatFailedNameNoPackage)
{
    codecs.loadError = "libavcodec.so.59: cannot open shared object file";
    const Captured json = Report({"--format", "json"}, Write("unknown", "mpg2", ac3));
    EXPECT_EQ(json.out.find("Packages\""), std::string::npos) << json.out;
    EXPECT_EQ(finder.asked, 0);
}

} // namespace
