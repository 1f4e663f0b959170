#include "codec_inventory.h"
#include "ffmpeg_codec_backend.h"
#include "riff_builder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

template <typename T>
::testing::AssertionResult SameBytes(const T& a, const T& b)
{
    if (std::memcmp(&a, &b, sizeof a) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the answers differ";
}

// The inventory of the libraries linked in, through its bytes and back,
// answers every question as the libraries themselves.
TEST(CodecInventory, answersEveryQuestionAsFfmpegDoes)
{
    const CodecInventory made = FfmpegCodecInventory();
    ASSERT_EQ(made.madeFrom.size(), 2u); // libavcodec, libavformat
    ASSERT_FALSE(made.videoTags.empty());
    ASSERT_FALSE(made.audioTags.empty());
    const std::optional<std::string> bytes = SerializeInventory(made);
    ASSERT_TRUE(bytes);
    const std::optional<CodecInventory> parsed = ParseInventory(*bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, made);

    FfmpegCodecBackend live;
    InventoryCodecBackend cached(std::make_shared<const CodecInventory>(*parsed));

    std::vector<FOURCC> codes = {0, 1, 4, 0x10000001, mmioFOURCC('Z', 'Z', 'Z', '9'), mmioFOURCC('x', 'V', 'i', 'D')};
    for (const CodecInventory::VideoTag& v : made.videoTags) {
        codes.push_back(v.code);
        codes.push_back(v.code ^ 0x20202020); // each letter's case turned
        codes.push_back(v.code ^ 0x00000020);
    }
    std::mt19937 random(22);
    for (int i = 0; i < 2000; ++i) {
        FOURCC code = 0;
        for (int c = 0; c < 4; ++c)
            code |= static_cast<FOURCC>(0x20 + random() % 0x5F) << (8 * c);
        codes.push_back(code);
    }
    for (DWORD index = 0; index < 1000; ++index)
        codes.push_back(index);
    for (const FOURCC code : codes) {
        SCOPED_TRACE(code);
        ICINFO a{};
        ICINFO b{};
        ASSERT_EQ(cached.ICInfo(ICTYPE_VIDEO, code, &a), live.ICInfo(ICTYPE_VIDEO, code, &b));
        ASSERT_TRUE(SameBytes(a, b));
    }
    ICINFO unused{};
    EXPECT_EQ(cached.ICInfo(mmioFOURCC('a', 'u', 'd', 'c'), 0, &unused), 0);

    for (DWORD tag = 0; tag <= 0x10000; ++tag) {
        SCOPED_TRACE(tag);
        for (const DWORD how : {ACM_FORMATTAGDETAILSF_FORMATTAG, ACM_FORMATTAGDETAILSF_INDEX}) {
            ACMFORMATTAGDETAILSA a{};
            a.cbStruct = sizeof a;
            a.dwFormatTag = tag;
            a.dwFormatTagIndex = tag;
            ACMFORMATTAGDETAILSA b = a;
            ASSERT_EQ(cached.acmFormatTagDetailsA(nullptr, &a, how), live.acmFormatTagDetailsA(nullptr, &b, how));
            ASSERT_TRUE(SameBytes(a, b));
        }
    }

    std::vector<WORD> tags = {0, WAVE_FORMAT_PCM, 0x0003, 0x7777, 0xFFFE};
    for (const CodecInventory::AudioTag& a : made.audioTags)
        tags.push_back(static_cast<WORD>(a.tag));
    for (const WORD tag : tags)
        for (const int bits : {0, 8, 12, 16, 24, 32, 40, 64})
            for (const int channels : {0, 1, 2, 6})
                for (const DWORD rate : {0u, 44100u}) {
                    WAVEFORMATEX format{};
                    format.wFormatTag = tag;
                    format.nChannels = static_cast<WORD>(channels);
                    format.nSamplesPerSec = rate;
                    format.nAvgBytesPerSec = 16000;
                    format.wBitsPerSample = static_cast<WORD>(bits);
                    ACMFORMATDETAILSA a{};
                    a.cbStruct = sizeof a;
                    a.dwFormatTag = tag;
                    a.pwfx = &format;
                    a.cbwfx = sizeof format;
                    ACMFORMATDETAILSA b = a;
                    ASSERT_EQ(cached.acmFormatDetailsA(nullptr, &a, ACM_FORMATDETAILSF_FORMAT),
                              live.acmFormatDetailsA(nullptr, &b, ACM_FORMATDETAILSF_FORMAT));
                    ASSERT_TRUE(SameBytes(a, b));
                }

    // The one audio driver, and the version of each video driver.
    struct Found {
        HACMDRIVERID id = nullptr;
        static BOOL Take(HACMDRIVERID id, DWORD_PTR instance, DWORD)
        {
            reinterpret_cast<Found*>(instance)->id = id;
            return 1;
        }
    };
    Found fromCache;
    Found fromLive;
    ASSERT_EQ(cached.acmDriverEnum(Found::Take, reinterpret_cast<DWORD_PTR>(&fromCache), 0), MMSYSERR_NOERROR);
    ASSERT_EQ(live.acmDriverEnum(Found::Take, reinterpret_cast<DWORD_PTR>(&fromLive), 0), MMSYSERR_NOERROR);
    ACMDRIVERDETAILSA a{};
    a.cbStruct = sizeof a;
    ACMDRIVERDETAILSA b = a;
    ASSERT_EQ(cached.acmDriverDetailsA(fromCache.id, &a, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(live.acmDriverDetailsA(fromLive.id, &b, 0), MMSYSERR_NOERROR);
    EXPECT_TRUE(SameBytes(a, b));
    HACMDRIVER handle = nullptr;
    EXPECT_EQ(cached.acmDriverOpen(&handle, fromCache.id, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(cached.acmDriverClose(handle, 0), MMSYSERR_NOERROR);

    EXPECT_EQ(cached.SystemDirectory(), live.SystemDirectory());
    std::vector<std::string> paths = {"", "mpeg4", live.SystemDirectory() + "/", live.SystemDirectory() + "/nothing",
                                      "/elsewhere/mpeg4", live.SystemDirectory() + "/flac"};
    for (const CodecInventory::Decoder& d : made.decoders)
        paths.push_back(live.SystemDirectory() + "/" + d.name);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::optional<DriverVersionStrings> x = cached.DriverVersion(path);
        const std::optional<DriverVersionStrings> y = live.DriverVersion(path);
        ASSERT_EQ(x.has_value(), y.has_value());
        if (x) {
            ASSERT_EQ(x->tables.size(), 1u);
            ASSERT_EQ(y->tables.size(), 1u);
            EXPECT_EQ(x->tables[0].values, y->tables[0].values);
            EXPECT_EQ(x->translations, y->translations);
        }
    }
}

CodecInventory SmallInventory()
{
    CodecInventory inv;
    inv.madeFrom = {{"/usr/lib/libavcodec.so.59", 1, 2, 3, 4}};
    inv.decoders = {{"mpeg4", "MPEG-4 part 2", true}, {"mp3", "MP3 (MPEG audio layer 3)", false}};
    inv.videoTags = {{mmioFOURCC('X', 'V', 'I', 'D'), "mpeg4"}, {3, ""}};
    inv.audioTags = {{0x0055, "mp3"}};
    inv.driverFile = "libavcodec.so.59";
    inv.directory = "/usr/lib";
    inv.version = 0x3B250064;
    inv.versionText = "59.37.100";
    inv.ffmpegVersion = "5.1";
    inv.license = "GPL";
    return inv;
}

// Whatever happened to the bytes, they give the inventory written or none.
TEST(CodecInventory, bytesCutShortChangedOrMalformedGiveNoInventory)
{
    const CodecInventory small = SmallInventory();
    const std::string bytes = SerializeInventory(small).value();
    ASSERT_EQ(ParseInventory(bytes), small);

    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(ParseInventory(std::string_view(bytes).substr(0, size))) << size;
    for (std::size_t at = 0; at < bytes.size(); ++at)
        for (const int flip : {0x01, 0x20, 0x80}) {
            std::string changed = bytes;
            changed[at] = static_cast<char>(changed[at] ^ flip);
            EXPECT_FALSE(ParseInventory(changed)) << at;
        }
    EXPECT_FALSE(ParseInventory(bytes + bytes));
    EXPECT_FALSE(ParseInventory(bytes + "\n"));
    std::string otherVersion = bytes;
    otherVersion.replace(otherVersion.find(" 1\n"), 3, " 2\n");
    EXPECT_FALSE(ParseInventory(otherVersion));

    // Well summed but not as this format writes it.
    struct Malformed {
        const char* what;
        void (*change)(CodecInventory&);
    };
    const Malformed malformed[] = {
        {"no file", [](CodecInventory& i) { i.madeFrom.clear(); }},
        {"a file without a path", [](CodecInventory& i) { i.madeFrom[0].path.clear(); }},
        {"a code whose decoder is not listed", [](CodecInventory& i) { i.videoTags[0].decoder = "h264"; }},
        {"a tag without a decoder", [](CodecInventory& i) { i.audioTags[0].decoder.clear(); }},
        {"tags out of order", [](CodecInventory& i) { i.audioTags.push_back({0x0001, "mp3"}); }},
        {"a decoder listed twice", [](CodecInventory& i) { i.decoders.push_back(i.decoders[0]); }},
        {"a decoder without a name", [](CodecInventory& i) { i.decoders[1].name.clear(); }},
    };
    for (const Malformed& m : malformed) {
        CodecInventory inv = small;
        m.change(inv);
        const std::optional<std::string> written = SerializeInventory(inv);
        ASSERT_TRUE(written) << m.what;
        EXPECT_FALSE(ParseInventory(*written)) << m.what;
    }

    // Texts the format cannot carry are not written.
    for (const char* text : {"a\tb", "a\nb"}) {
        CodecInventory inv = small;
        inv.decoders[0].longName = text;
        EXPECT_FALSE(SerializeInventory(inv));
    }
    CodecInventory withZero = small;
    withZero.license = std::string("GPL\0v2", 6);
    EXPECT_FALSE(SerializeInventory(withZero));
}

// The package's copy is taken only while every file it was made from is the
// same file, unchanged, and the module is the one it was made with.
TEST(CodecInventory, aCopyIsTakenOnlyWhileItsFilesAreUnchanged)
{
    const riff::TempDir tmp;
    const std::string library = tmp.write("lib/libavcodec.so.59", riff::Bytes(100, 'a')).string();
    const std::string module = tmp.write("kinotell/libkinotell_ffmpeg.so", riff::Bytes(50, 'm')).string();
    const std::string cache = (tmp.path() / "codecs").string();
    const std::filesystem::path moduleLink = tmp.path() / "bin-lib-link.so";
    std::filesystem::create_symlink(module, moduleLink);

    auto writeCache = [&] {
        CodecInventory inv = SmallInventory();
        inv.madeFrom = {IdentityOf(library).value(), IdentityOf(module).value()};
        WriteAll(cache, SerializeInventory(inv).value());
        return inv;
    };
    const CodecInventory written = writeCache();
    EXPECT_EQ(MatchingCachedInventory(cache, module), written);
    EXPECT_EQ(MatchingCachedInventory(cache, moduleLink.string()), written);

    EXPECT_FALSE(MatchingCachedInventory((tmp.path() / "missing").string(), module));
    EXPECT_FALSE(MatchingCachedInventory(cache, tmp.write("other/libkinotell_ffmpeg.so", riff::Bytes(50, 'm')).string()));
    EXPECT_FALSE(MatchingCachedInventory(cache, (tmp.path() / "no-module.so").string()));

    const std::string bytes = ReadAll(cache);
    WriteAll(cache, bytes.substr(0, bytes.size() / 2));
    EXPECT_FALSE(MatchingCachedInventory(cache, module)) << "truncated";
    WriteAll(cache, "");
    EXPECT_FALSE(MatchingCachedInventory(cache, module)) << "empty";

    // The library upgraded: rewritten, touched, or replaced by a file of the
    // same size and time.
    struct Change {
        const char* what;
        void (*apply)(const std::string& path);
    };
    const Change changes[] = {
        {"rewritten", [](const std::string& p) { WriteAll(p, std::string(101, 'b')); }},
        {"touched",
         [](const std::string& p) {
             const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
             ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
         }},
        {"replaced",
         [](const std::string& p) {
             struct stat before{};
             ASSERT_EQ(stat(p.c_str(), &before), 0);
             const std::string other = p + ".new";
             WriteAll(other, std::string(static_cast<std::size_t>(before.st_size), 'c'));
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
             ASSERT_EQ(std::rename(other.c_str(), p.c_str()), 0);
         }},
        {"removed", [](const std::string& p) { std::filesystem::remove(p); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        WriteAll(library, std::string(100, 'a'));
        writeCache();
        ASSERT_TRUE(MatchingCachedInventory(cache, module));
        c.apply(library);
        EXPECT_FALSE(MatchingCachedInventory(cache, module));
        if (std::filesystem::exists(library)) {
            writeCache(); // written again, as the package's trigger does
            EXPECT_TRUE(MatchingCachedInventory(cache, module));
        }
    }

    // Libraries the loader might take from elsewhere.
    WriteAll(library, std::string(100, 'a'));
    writeCache();
    for (const char* variable : {"LD_LIBRARY_PATH", "LD_PRELOAD"}) {
        setenv(variable, "/elsewhere", 1);
        EXPECT_FALSE(MatchingCachedInventory(cache, module)) << variable;
        unsetenv(variable);
    }
    EXPECT_TRUE(MatchingCachedInventory(cache, module));
}

} // namespace
