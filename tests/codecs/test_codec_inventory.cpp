/*
 * Holds a saved codec inventory to the libraries it was taken from, from its bytes to the answers
 * it gives. An inventory, read from FFmpeg or built small by hand, is written out, parsed back and
 * put behind a backend, whose answers are compared with those of the live one. Later tests put
 * such a copy on disk beside small files of filler bytes and change one thing at a time to see
 * whether the copy is still taken. Steps within a test share files and environment variables, so
 * their order matters and a change is undone or written over before the next step.
 */
#include "codec_inventory.h"
#include "ffmpeg_codec_backend.h"
#include "riff_builder.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <dlfcn.h>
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
    // A file that cannot be opened reads as an empty string, which the parser then refuses.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& path, std::string_view bytes)
{
    // Truncating keeps the same file and replaces its contents, which the "rewritten in place"
    // case below relies on.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Compares whole structures, padding and the bytes behind a text's zero included. Both sides must
// therefore start from the same contents, zeroed or copied, before they are filled in.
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
    CodecInventory made = FfmpegCodecInventory();
    EXPECT_TRUE(made.madeFrom.empty()); // the package's writer names the files
    // The parser refuses an inventory that names no file, so one is put in by hand before the
    // round trip.
    made.madeFrom = {{"/usr/lib/libavcodec.so.59", 1, 2, 3, 4, 5}};
    made.loaderCache = 0x0123456789abcdef;
    ASSERT_FALSE(made.videoTags.empty());
    ASSERT_FALSE(made.audioTags.empty());
    // Writing can fail, for texts the format cannot carry, so the result is checked before it is
    // parsed.
    const std::optional<std::string> bytes = SerializeInventory(made);
    ASSERT_TRUE(bytes);
    const std::optional<CodecInventory> parsed = ParseInventory(*bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, made);

    FfmpegCodecBackend live;
    // The cached side is built from the parsed inventory, not from the one in memory, so anything
    // lost in the bytes would show as a different answer.
    InventoryCodecBackend cached(std::make_shared<const CodecInventory>(*parsed));

    // Small numbers ask for a driver by its position in the list, larger ones by its four
    // characters. The list mixes both kinds with codes that may belong to no decoder.
    std::vector<FOURCC> codes = {0, 1, 4, 0x10000001, mmioFOURCC('Z', 'Z', 'Z', '9'), mmioFOURCC('x', 'V', 'i', 'D')};
    for (const CodecInventory::VideoTag& v : made.videoTags) {
        codes.push_back(v.code);
        codes.push_back(v.code ^ 0x20202020); // each letter's case turned
        // The first character lies in the lowest byte, so this turns the case of that one alone,
        // giving a mixed spelling such as xVID for XVID.
        codes.push_back(v.code ^ 0x00000020);
    }
    // The fixed seed gives the same codes on each run, so a difference found once can be found
    // again.
    std::mt19937 random(22);
    for (int i = 0; i < 2000; ++i) {
        FOURCC code = 0;
        for (int c = 0; c < 4; ++c)
            code |= static_cast<FOURCC>(0x20 + random() % 0x5F) << (8 * c);
        codes.push_back(code);
    }
    // Positions 0 to 999 walk the driver list and, if it is shorter than that, go past its end,
    // where both must stop at the same place.
    for (DWORD index = 0; index < 1000; ++index)
        codes.push_back(index);
    for (const FOURCC code : codes) {
        SCOPED_TRACE(code);
        // Both are zeroed so that fields a backend leaves alone compare equal.
        ICINFO a{};
        ICINFO b{};
        ASSERT_EQ(cached.ICInfo(ICTYPE_VIDEO, code, &a), live.ICInfo(ICTYPE_VIDEO, code, &b));
        ASSERT_TRUE(SameBytes(a, b));
    }
    ICINFO unused{};
    // A type other than video gets no answer, whatever the code.
    EXPECT_EQ(cached.ICInfo(mmioFOURCC('a', 'u', 'd', 'c'), 0, &unused), 0);

    // The same number serves as tag and as index, with the flag choosing which is read. The last
    // value, 0x10000, is one more than a 16-bit tag can hold.
    for (DWORD tag = 0; tag <= 0x10000; ++tag) {
        SCOPED_TRACE(tag);
        for (const DWORD how : {ACM_FORMATTAGDETAILSF_FORMATTAG, ACM_FORMATTAGDETAILSF_INDEX}) {
            ACMFORMATTAGDETAILSA a{};
            a.cbStruct = sizeof a;
            a.dwFormatTag = tag;
            a.dwFormatTagIndex = tag;
            // Copied before either backend has written to it, so both get the same question.
            ACMFORMATTAGDETAILSA b = a;
            ASSERT_EQ(cached.acmFormatTagDetailsA(nullptr, &a, how), live.acmFormatTagDetailsA(nullptr, &b, how));
            ASSERT_TRUE(SameBytes(a, b));
        }
    }

    std::vector<WORD> tags = {0, WAVE_FORMAT_PCM, 0x0003, 0x7777, 0xFFFE};
    for (const CodecInventory::AudioTag& a : made.audioTags)
        tags.push_back(static_cast<WORD>(a.tag));
    // Each tag is asked with 64 formats: eight sample sizes, four channel counts and two rates.
    // Zeros and odd sizes such as 12 and 40 bits are among them, since the cached backend must
    // also refuse what the live one refuses.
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
                    // Both questions point at this one format, so the pointer inside the two
                    // structures compares equal as well.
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
        // The callback is a plain function pointer without captures, so the place for the result
        // travels through the instance value. Returning nonzero asks for the enumeration to go on.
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
    // An id is handed back only to the backend that gave it; the two ids need not be equal, but
    // the details behind them must be.
    ASSERT_EQ(cached.acmDriverDetailsA(fromCache.id, &a, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(live.acmDriverDetailsA(fromLive.id, &b, 0), MMSYSERR_NOERROR);
    EXPECT_TRUE(SameBytes(a, b));
    HACMDRIVER handle = nullptr;
    EXPECT_EQ(cached.acmDriverOpen(&handle, fromCache.id, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(cached.acmDriverClose(handle, 0), MMSYSERR_NOERROR);

    EXPECT_EQ(cached.SystemDirectory(), live.SystemDirectory());
    // Apart from the decoders' own paths added below, these try an empty path, a bare name, the
    // folder itself, an unknown name and a known name in another folder.
    std::vector<std::string> paths = {"", "mpeg4", live.SystemDirectory() + "/", live.SystemDirectory() + "/nothing",
                                      "/elsewhere/mpeg4", live.SystemDirectory() + "/flac"};
    for (const CodecInventory::Decoder& d : made.decoders)
        paths.push_back(live.SystemDirectory() + "/" + d.name);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::optional<DriverVersionStrings> x = cached.DriverVersion(path);
        const std::optional<DriverVersionStrings> y = live.DriverVersion(path);
        // Asserted before the texts are compared, so y holds a value whenever x does.
        ASSERT_EQ(x.has_value(), y.has_value());
        if (x) {
            ASSERT_EQ(x->tables.size(), 1u);
            ASSERT_EQ(y->tables.size(), 1u);
            EXPECT_EQ(x->tables[0].values, y->tables[0].values);
            EXPECT_EQ(x->translations, y->translations);
        }
    }
}

// A valid inventory that other tests alter in one respect at a time. A video tag may have an empty
// decoder, as the second one does, while an audio tag may not. The version packs its text: 0x3B is
// 59, 0x25 is 37 and the low 16 bits, 0x0064, are 100.
CodecInventory SmallInventory()
{
    CodecInventory inv;
    inv.madeFrom = {{"/usr/lib/libavcodec.so.59", 1, 2, 3, 4, 5}};
    inv.loaderCache = 0xfedcba9876543210;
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
    // Shows that the unchanged bytes parse, so the refusals below come from the changes.
    ASSERT_EQ(ParseInventory(bytes), small);

    // Goes through every shorter length, from nothing at all to one byte missing.
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(ParseInventory(std::string_view(bytes).substr(0, size))) << size;
    for (std::size_t at = 0; at < bytes.size(); ++at)
        for (const int flip : {0x01, 0x20, 0x80}) {
            std::string changed = bytes;
            changed[at] = static_cast<char>(changed[at] ^ flip);
            EXPECT_FALSE(ParseInventory(changed)) << at;
        }
    // Bytes after a complete inventory spoil it, even when they are another complete one or a
    // single line end.
    EXPECT_FALSE(ParseInventory(bytes + bytes));
    EXPECT_FALSE(ParseInventory(bytes + "\n"));
    for (const char* version : {" 1\n", " 3\n"}) {
        std::string otherVersion = bytes;
        // The replacement is as long as what it replaces, so only the version digit changes. If
        // the text were not found, replace would throw and the test would fail.
        otherVersion.replace(otherVersion.find(" 2\n"), 3, version);
        EXPECT_FALSE(ParseInventory(otherVersion)) << version;
    }

    // Well summed but not as this format writes it.
    struct Malformed {
        const char* what;
        // A plain function pointer is enough because the changes below capture nothing.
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
        // A decoder's name is its driver file's name, which the codec page
        // opens in the driver directory: a path would open any file.
        {"a decoder named by a path",
         [](CodecInventory& i) {
             // The tag that refers to the decoder is renamed with it; otherwise the parser could
             // refuse the inventory for an unlisted decoder and the path in the name would go
             // untested.
             i.decoders[0].name = "../../../etc/passwd";
             i.videoTags[0].decoder = i.decoders[0].name;
         }},
        {"a decoder named by an absolute path",
         [](CodecInventory& i) {
             i.decoders[0].name = "/etc/passwd";
             i.videoTags[0].decoder = i.decoders[0].name;
         }},
        {"a decoder named ..", [](CodecInventory& i) { i.decoders[1].name = ".."; i.audioTags[0].decoder = ".."; }},
        {"a driver file named by a path", [](CodecInventory& i) { i.driverFile = "../libavcodec.so.59"; }},
    };
    for (const Malformed& m : malformed) {
        CodecInventory inv = small;
        m.change(inv);
        const std::optional<std::string> written = SerializeInventory(inv);
        // The writer accepts these inventories, so it is the parser that has to refuse them.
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
    // The length is given because a string made from the bare literal would end at the zero, as
    // plain GPL.
    withZero.license = std::string("GPL\0v2", 6);
    EXPECT_FALSE(SerializeInventory(withZero));
}

// Files that stand for the loader's cache and preload list in these tests.
struct TestLoader {
    // Writes a cache of 64 bytes but only names the preload list without creating it, so a test
    // starts with no such list.
    explicit TestLoader(const riff::TempDir& tmp)
        : files{tmp.write("etc/ld.so.cache", riff::Bytes(64, 'l')).string(), (tmp.path() / "etc/ld.so.preload").string()}
    {
    }
    LoaderFiles files;
};

// The package's copy is taken only while every file it was made from is the
// same file, unchanged, the module is the one it was made with, and the
// loader would pick the same libraries.
TEST(CodecInventory, aCopyIsTakenOnlyWhileItsFilesAreUnchanged)
{
    const riff::TempDir tmp;
    const TestLoader loader(tmp);
    const std::string library = tmp.write("lib/libavcodec.so.59", riff::Bytes(100, 'a')).string();
    const std::string dependency = tmp.write("lib/libavutil.so.57", riff::Bytes(70, 'u')).string();
    const std::string module = tmp.write("kinotell/libkinotell_ffmpeg.so", riff::Bytes(50, 'm')).string();
    const std::string cache = (tmp.path() / "codecs").string();
    const std::filesystem::path moduleLink = tmp.path() / "bin-lib-link.so";
    std::filesystem::create_symlink(module, moduleLink);

    // Records the files as they are at the moment of the call. Calling it again after a change
    // therefore makes a copy that matches once more. Each file must exist, since value() throws on
    // an empty result.
    auto writeCache = [&] {
        CodecInventory inv = SmallInventory();
        inv.madeFrom = {IdentityOf(module).value(), IdentityOf(library).value(), IdentityOf(dependency).value()};
        inv.loaderCache = LoaderCacheChecksum(loader.files.cache).value();
        WriteAll(cache, SerializeInventory(inv).value());
        return inv;
    };
    // An empty path stands for the module the copy was made with.
    auto matches = [&](const std::string& modulePath = {}) {
        return MatchingCachedInventory(cache, modulePath.empty() ? module : modulePath, loader.files);
    };
    const CodecInventory written = writeCache();
    EXPECT_EQ(matches(), written);
    // A path that reaches the same module through a symbolic link is accepted.
    EXPECT_EQ(matches(moduleLink.string()), written);

    EXPECT_FALSE(MatchingCachedInventory((tmp.path() / "missing").string(), module, loader.files));
    // The other module has the same name and the same bytes but is another file, so its copy is
    // not taken.
    EXPECT_FALSE(matches(tmp.write("other/libkinotell_ffmpeg.so", riff::Bytes(50, 'm')).string()));
    EXPECT_FALSE(matches((tmp.path() / "no-module.so").string()));

    const std::string bytes = ReadAll(cache);
    WriteAll(cache, bytes.substr(0, bytes.size() / 2));
    EXPECT_FALSE(matches()) << "truncated";
    WriteAll(cache, "");
    EXPECT_FALSE(matches()) << "empty";

    // A library upgraded: rewritten, touched, replaced by a file of the same
    // size and time, or rewritten in place with its old time put back; or a
    // library the module loads moved away.
    struct Change {
        const char* what;
        void (*apply)(const std::string& path);
    };
    const Change changes[] = {
        {"rewritten", [](const std::string& p) { WriteAll(p, std::string(101, 'b')); }},
        {"touched",
         [](const std::string& p) {
             // The access time is left alone and only the modification time moves; size and
             // contents stay as they were.
             const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
             // A failed assertion returns from this lambda alone, and the loop that called it goes
             // on to its own check.
             ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
         }},
        {"replaced",
         [](const std::string& p) {
             struct stat before{};
             ASSERT_EQ(stat(p.c_str(), &before), 0);
             // The new file gets the old size and times before it is renamed over the old one.
             // Size and modification time then say nothing, and the change has to be noticed by
             // other marks of the file.
             const std::string other = p + ".new";
             WriteAll(other, std::string(static_cast<std::size_t>(before.st_size), 'c'));
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
             ASSERT_EQ(std::rename(other.c_str(), p.c_str()), 0);
         }},
        {"rewritten in place, its time put back",
         [](const std::string& p) {
             struct stat before{};
             ASSERT_EQ(stat(p.c_str(), &before), 0);
             usleep(20'000); // a change time the file system tells apart
             WriteAll(p, std::string(static_cast<std::size_t>(before.st_size), 'd'));
             const timespec times[2] = {before.st_atim, before.st_mtim};
             // This puts back the access and modification times, but the system stamps the change
             // time itself. With the same file and the same size, that stamp is what is left to
             // give the rewrite away, hence the pause before writing.
             ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
         }},
        {"removed", [](const std::string& p) { std::filesystem::remove(p); }},
    };
    for (const std::string& changed : {library, dependency})
        for (const Change& c : changes) {
            SCOPED_TRACE(changed + ": " + c.what);
            // Both files are made anew in each round, since the round before may have resized,
            // replaced or removed one of them. The match asserted next shows that the refusal
            // after it comes from the change.
            WriteAll(library, std::string(100, 'a'));
            WriteAll(dependency, std::string(70, 'u'));
            writeCache();
            ASSERT_TRUE(matches());
            c.apply(changed);
            EXPECT_FALSE(matches());
            // A removed file has no identity to record, so the copy cannot be written again in
            // that case.
            if (std::filesystem::exists(changed)) {
                writeCache(); // written again, as the package's trigger does
                EXPECT_TRUE(matches());
            }
        }

    // Libraries the loader might take from elsewhere: as the environment
    // says, from a preload list, or as ldconfig says anew (another library
    // of the same soname found first).
    WriteAll(library, std::string(100, 'a'));
    WriteAll(dependency, std::string(70, 'u'));
    writeCache();
    for (const char* variable : {"LD_LIBRARY_PATH", "LD_PRELOAD", "LD_AUDIT", "GLIBC_TUNABLES"}) {
        setenv(variable, "/elsewhere", 1);
        EXPECT_FALSE(matches()) << variable;
        // Unset before the next round so that each variable is tried alone.
        unsetenv(variable);
    }
    setenv("LD_DEBUG", "files", 1); // says what the loader does, changes nothing
    EXPECT_TRUE(matches());
    unsetenv("LD_DEBUG");

    // This creates the list for the first time; up to here the copy matched without one.
    WriteAll(loader.files.preload, "/elsewhere/libavcodec.so.59\n");
    EXPECT_FALSE(matches()) << "a preload list";
    WriteAll(loader.files.preload, "");
    EXPECT_TRUE(matches()) << "an empty preload list";
    std::filesystem::remove(loader.files.preload);

    // Still 64 bytes, with only the letter's case changed, so the size cannot give the change away
    // and the contents must.
    WriteAll(loader.files.cache, std::string(64, 'L'));
    EXPECT_FALSE(matches()) << "the loader's cache written anew with other contents";
    writeCache();
    EXPECT_TRUE(matches());
    const std::optional<std::uint64_t> before = LoaderCacheChecksum(loader.files.cache);
    WriteAll(loader.files.cache, std::string(64, 'L')); // ldconfig run again, nothing new
    // The checksum depends on the contents alone, not on when the file was written.
    EXPECT_EQ(LoaderCacheChecksum(loader.files.cache), before);
    EXPECT_TRUE(matches()) << "the loader's cache written again with the same contents";
    std::filesystem::remove(loader.files.cache);
    EXPECT_FALSE(matches()) << "no loader's cache";
}

// What lies at the copy's path is read only when it is a regular file, at
// once whatever it is, and only as much as a copy holds.
TEST(CodecInventory, onlyARegularFileOfACopysSizeIsRead)
{
    const riff::TempDir tmp;
    const TestLoader loader(tmp);
    const std::string module = tmp.write("libkinotell_ffmpeg.so", riff::Bytes(50, 'm')).string();
    const std::string cache = (tmp.path() / "codecs").string();

    // Opening a FIFO for reading normally waits until a writer comes, so a plain open would hang
    // here instead of failing.
    ASSERT_EQ(mkfifo(cache.c_str(), 0644), 0);
    EXPECT_FALSE(MatchingCachedInventory(cache, module, loader.files)) << "a FIFO with no writer";
    // The same path is used for each kind of file, so it must be cleared first.
    std::filesystem::remove(cache);
    std::filesystem::create_directory(cache);
    EXPECT_FALSE(MatchingCachedInventory(cache, module, loader.files)) << "a folder";
    std::filesystem::remove(cache);

    CodecInventory big = SmallInventory();
    big.madeFrom = {IdentityOf(module).value()};
    big.loaderCache = LoaderCacheChecksum(loader.files.cache).value();
    WriteAll(cache, SerializeInventory(big).value());
    // The copy is accepted while it is small, which leaves its size as the reason for the refusal
    // below.
    ASSERT_TRUE(MatchingCachedInventory(cache, module, loader.files));
    // The numbered names keep the decoders distinct, as a decoder listed twice would be refused
    // anyway. The names and long names alone come to more than six million characters.
    for (int i = 0; i < 150'000; ++i)
        big.decoders.push_back({"decoder" + std::to_string(i), std::string(30, 'x'), true});
    WriteAll(cache, SerializeInventory(big).value());
    EXPECT_FALSE(MatchingCachedInventory(cache, module, loader.files)) << "more than a copy holds";
}

// A copy of many rows builds its backend row by row: each code is listed
// once, in the table's order.
TEST(CodecInventory, eachCodeIsListedOnceInTheTablesOrder)
{
    CodecInventory inv = SmallInventory();
    inv.videoTags.clear();
    // The first three characters count in base 26 and the last in base 10: 27 gives BBA0. That
    // makes 175,760 different codes, more than the 150,000 used.
    for (FOURCC i = 0; i < 150'000; ++i) // AAA0, BAA0, ... each code once
        inv.videoTags.push_back({(0x41 + i % 26) | (0x41 + i / 26 % 26) << 8 | (0x41 + i / 676 % 26) << 16
                                     | (0x30 + i / 17576 % 10) << 24,
                                 "mpeg4"});
    // Repeats the first code at the end: 150,001 rows must still list 150,000 drivers.
    inv.videoTags.push_back(inv.videoTags.front());
    InventoryCodecBackend backend(std::make_shared<const CodecInventory>(std::move(inv)));
    ICINFO info{};
    DWORD listed = 0;
    // The limit ends the loop even if every position were answered. Positions this small cannot be
    // mistaken for the codes above, whose highest byte is at least 0x30.
    while (listed < 200'000 && backend.ICInfo(ICTYPE_VIDEO, listed, &info))
        ++listed;
    EXPECT_EQ(listed, 150'000u);
}

// The package's writer names every library the module loads (libavutil
// and those behind FFmpeg's too), found as a program started without
// LD_LIBRARY_PATH finds them, and the loader's cache as it is.
TEST(CodecInventory, theWriterNamesEveryLibraryAsAPlainStartFindsIt)
{
    const riff::TempDir tmp;
    Dl_info info{};
    // Asks the loader which file holds a known FFmpeg function in this process, so the test needs
    // no fixed library path.
    ASSERT_NE(dladdr(reinterpret_cast<const void*>(&avcodec_version), &info), 0);
    const std::filesystem::path avcodec = std::filesystem::canonical(info.dli_fname);
    const std::filesystem::path elsewhere = tmp.path() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    // The real file is copied under the name it was loaded by, so a search that followed
    // LD_LIBRARY_PATH would find this copy.
    std::filesystem::copy_file(avcodec, elsewhere / std::filesystem::path(info.dli_fname).filename());

    const std::string cache = (tmp.path() / "codecs").string();
    // The variable is set for the writer's process alone and leaves this one's environment as it
    // is.
    const std::string command = "LD_LIBRARY_PATH=" + elsewhere.string() + " " KINOTELL_CODEC_CACHE_BINARY " " + cache;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::optional<CodecInventory> written = ParseInventory(ReadAll(cache));
    ASSERT_TRUE(written);
    bool avutil = false;
    bool module = false;
    for (const LibraryIdentity& file : written->madeFrom) {
        EXPECT_FALSE(file.path.starts_with(elsewhere.string())) << file.path;
        avutil = avutil || file.path.find("/libavutil.so.") != std::string::npos;
        // Compares the files themselves, since the same module may be spelled by different paths.
        module = module || std::filesystem::equivalent(file.path, KINOTELL_CODEC_MODULE);
    }
    EXPECT_TRUE(avutil);
    EXPECT_TRUE(module);
    EXPECT_EQ(written->loaderCache, LoaderCacheChecksum(LoaderFiles().cache));
    // With either variable set, the copy is refused, as the test above shows, so a match can be
    // expected only without them.
    if (!std::getenv("LD_LIBRARY_PATH") && !std::getenv("LD_PRELOAD")) {
        EXPECT_TRUE(MatchingCachedInventory(cache, KINOTELL_CODEC_MODULE));
    }
}

} // namespace
