/*
 * Compares the backend loaded from a module at run time with the one linked into the test, and
 * checks what is reported when the module cannot be used. Small helpers turn each answer into
 * plain strings, so the same questions can be put to both backends and compared directly. A failed
 * load shows in two ways: questions answer as if nothing were installed, and LoadError gives the
 * reason. The last tests feed whole, cut and hand-built bytes to the readers of library files and
 * of the loader's cache.
 */
#include "codec_module.h"
#include "ffmpeg_codec_backend.h"
#include "library_files.h"
#include "riff_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct VideoAnswer {
    BOOL installed;
    std::string name;
    std::string driver;
};

// The structure starts zeroed, so a code that is not installed gives empty texts unless the
// backend fills them in.
VideoAnswer AskVideo(CodecBackend& backend, FOURCC code)
{
    ICINFO icinfo{};
    const BOOL installed = backend.ICInfo(ICTYPE_VIDEO, code, &icinfo);
    return {installed, WideToAnsi(icinfo.szName, std::size(icinfo.szName)),
            WideToAnsi(icinfo.szDriver, std::size(icinfo.szDriver))};
}

// A refusal becomes a text of its own, so a single string comparison covers both whether a tag is
// installed and what it is called.
std::string AskAudioTag(CodecBackend& backend, DWORD tag)
{
    ACMFORMATTAGDETAILSA details{};
    details.cbStruct = sizeof details;
    details.dwFormatTag = tag;
    if (backend.acmFormatTagDetailsA(nullptr, &details, ACM_FORMATTAGDETAILSF_FORMATTAG) != MMSYSERR_NOERROR)
        return "(not installed)";
    // The length is bounded by the array, in case the text fills it without a closing zero.
    return std::string(details.szFormatTag, strnlen(details.szFormatTag, sizeof details.szFormatTag));
}

// 0 and 1 ask for the first two positions in the driver list, the others for a code.
const FOURCC videoCodes[] = {mmioFOURCC('X', 'V', 'I', 'D'), mmioFOURCC('c', 'v', 'i', 'd'),
                             mmioFOURCC('Q', 'Z', '7', 'J'), 0, 1};
const DWORD audioTags[] = {0x0001, 0x0055, 0x2000, 0x7777};

TEST(CodecModule, answersAsTheLinkedBackendDoes)
{
    FfmpegCodecBackend linked;
    LoadedCodecBackend loaded;
    for (const FOURCC code : videoCodes) {
        const VideoAnswer a = AskVideo(linked, code);
        const VideoAnswer b = AskVideo(loaded, code);
        EXPECT_EQ(a.installed, b.installed) << code;
        EXPECT_EQ(a.name, b.name) << code;
        EXPECT_EQ(a.driver, b.driver) << code;
    }
    for (const DWORD tag : audioTags)
        EXPECT_EQ(AskAudioTag(linked, tag), AskAudioTag(loaded, tag)) << tag;
    EXPECT_EQ(linked.SystemDirectory(), loaded.SystemDirectory());
    for (const FOURCC code : videoCodes) {
        // For a code without a driver this is the folder followed by a slash, and both backends
        // must treat that alike too.
        const std::string path = linked.SystemDirectory() + "/" + AskVideo(linked, code).driver;
        const auto a = linked.DriverVersion(path);
        const auto b = loaded.DriverVersion(path);
        ASSERT_EQ(a.has_value(), b.has_value()) << path;
        if (a) {
            ASSERT_EQ(a->tables.size(), b->tables.size()) << path;
            for (std::size_t i = 0; i < a->tables.size(); ++i)
                EXPECT_EQ(a->tables[i].values, b->tables[i].values) << path;
            EXPECT_EQ(a->translations, b->translations) << path;
        }
    }
    // After a load that worked, the error is an empty string.
    EXPECT_EQ(loaded.LoadError(), "");
}

TEST(CodecModule, aQuestionAskedWhileItLoadsInTheBackgroundWaitsForIt)
{
    LoadedCodecBackend loaded;
    loaded.StartLoading();
    // Asked straight after the start, with no wait in the test: the question itself has to hold
    // until the module is ready.
    EXPECT_NE(AskVideo(loaded, mmioFOURCC('X', 'V', 'I', 'D')).installed, 0);
    loaded.StartLoading(); // once loaded, nothing more happens

    LoadedCodecBackend askedFirst;
    // The opposite order: a question without StartLoading before it is answered as well, and
    // starting afterwards leaves no error behind.
    EXPECT_NE(AskVideo(askedFirst, mmioFOURCC('X', 'V', 'I', 'D')).installed, 0);
    askedFirst.StartLoading();
    EXPECT_EQ(askedFirst.LoadError(), "");
}

TEST(CodecModule, aMissingModuleSaysWhyAndNothingIsInstalled)
{
    LoadedCodecBackend missing("/nonexistent/libkinotell_ffmpeg.so");
    EXPECT_EQ(AskVideo(missing, mmioFOURCC('X', 'V', 'I', 'D')).installed, 0);
    EXPECT_EQ(AskAudioTag(missing, 0x0055), "(not installed)");
    EXPECT_EQ(missing.SystemDirectory(), "");
    // Only the path is looked for, so the rest of the message may be worded freely.
    EXPECT_NE(missing.LoadError().find("/nonexistent/libkinotell_ffmpeg.so"), std::string::npos);
}

TEST(CodecModule, aModuleThatLoadsButCannotStartSaysWhyAndNothingIsInstalled)
{
    LoadedCodecBackend unstartable(KINOTELL_UNSTARTABLE_MODULE);
    EXPECT_EQ(AskVideo(unstartable, mmioFOURCC('M', 'J', 'P', 'G')).installed, 0);
    EXPECT_EQ(unstartable.LoadError(), "GStreamer could not start: no plugin registry");
}

// A file that cannot be opened gives an empty vector rather than an error, so callers must check
// what they got.
std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A module cut short (a disk full during an upgrade) is a load error with
// its reason, as a missing one is, never SIGBUS; a whole copy loads.
TEST(CodecModule, aModuleCutShortSaysSoAndNothingIsInstalled)
{
    const riff::TempDir tmp;
    const std::vector<std::uint8_t> bytes = ReadBytes(DefaultCodecModulePath());
    // Stops here if the module was not read, and keeps even the half copy at 4096 bytes or more.
    ASSERT_GT(bytes.size(), 8192u);
    const std::string whole = tmp.write("whole/libkinotell_ffmpeg.so", bytes).string();
    // Half the file and all but its last byte: a large loss and the smallest one possible.
    for (const std::size_t size : {bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(size);
        const std::string cut = tmp.write("cut" + std::to_string(size) + "/libkinotell_ffmpeg.so",
                                          std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(size)))
                                    .string();
        LoadedCodecBackend loaded(cut);
        EXPECT_EQ(AskVideo(loaded, mmioFOURCC('X', 'V', 'I', 'D')).installed, 0);
        // The message gives the length found and the length needed: a module of 10000 bytes cut in
        // half would say 5000 bytes, 10000 needed.
        EXPECT_EQ(loaded.LoadError(), cut + ": the file is cut short (" + std::to_string(size) + " bytes, "
                                          + std::to_string(bytes.size()) + " needed)");
    }
    // A whole copy in the same temporary folder loads, so the refusals above come from the cut and
    // not from the place.
    LoadedCodecBackend copy(whole);
    EXPECT_NE(AskVideo(copy, mmioFOURCC('X', 'V', 'I', 'D')).installed, 0);
    EXPECT_EQ(copy.LoadError(), "");
}

// What the module's bytes say: the libraries it needs, and how far its
// parts reach; cut anywhere past its header, it reaches past its end.
TEST(LibraryFiles, aLibrarysBytesTellItsNeedsAndItsLength)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(DefaultCodecModulePath());
    const ElfFileFacts facts = ReadElfFileFacts(bytes);
    EXPECT_TRUE(facts.elf64);
    // The parts reach exactly to the last byte, which is why a file shorter by a single byte can
    // be told from a whole one.
    EXPECT_EQ(facts.bytesNeeded, bytes.size());
    bool avcodec = false;
    for (const std::string& name : facts.needed)
        avcodec = avcodec || name.starts_with("libavcodec.so.");
    EXPECT_TRUE(avcodec);
    // 64 bytes is just the ELF header. It already says where later parts lie, so the needed length
    // exceeds even this cut.
    for (const std::size_t size : {std::size_t{64}, std::size_t{200}, std::size_t{4096}, bytes.size() / 3, bytes.size() - 1}) {
        const ElfFileFacts cut = ReadElfFileFacts(std::span(bytes).first(size));
        EXPECT_GT(cut.bytesNeeded, size) << size;
    }
    // 63 bytes is one short of the header, so there is nothing to read the facts from.
    for (const std::size_t size : {std::size_t{0}, std::size_t{4}, std::size_t{63}})
        EXPECT_FALSE(ReadElfFileFacts(std::span(bytes).first(size)).elf64) << size;
}

// The loader's cache, read as glibc writes it: every path of a soname.
TEST(LibraryFiles, theLoadersCacheNamesEachSonamesPaths)
{
    // The header takes 48 bytes, with the 20 characters of the magic first and the entry count
    // right behind them at offset 20.
    std::vector<std::uint8_t> cache(48, 0);
    const std::string magic = "glibc-ld.so.cache1.1";
    std::memcpy(cache.data(), magic.data(), magic.size());
    const std::pair<std::string, std::string> entries[] = {
        {"libz.so.1", "/lib/x86_64-linux-gnu/libz.so.1"},
        {"libavcodec.so.59", "/usr/local/lib/libavcodec.so.59"},
        {"libavcodec.so.59", "/lib/x86_64-linux-gnu/libavcodec.so.59"},
    };
    const std::uint32_t count = std::size(entries);
    std::memcpy(cache.data() + 20, &count, 4);
    std::string texts;
    // The texts follow the entries of 24 bytes each, so with three entries they begin at 48 + 72 =
    // 120.
    const std::size_t textsAt = 48 + 24 * std::size(entries);
    cache.resize(textsAt);
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        // Offsets count from the start of the cache. The first name lies at 120 and takes ten
        // bytes with its zero, so its path lies at 130.
        const auto key = static_cast<std::uint32_t>(textsAt + texts.size());
        texts += entries[i].first + '\0';
        const auto value = static_cast<std::uint32_t>(textsAt + texts.size());
        texts += entries[i].second + '\0';
        const std::int32_t flags = 0x0303;
        std::memcpy(cache.data() + 48 + 24 * i, &flags, 4);
        std::memcpy(cache.data() + 48 + 24 * i + 4, &key, 4);
        std::memcpy(cache.data() + 48 + 24 * i + 8, &value, 4);
    }
    // The texts are appended last because the offsets were worked out while they grew in a
    // separate string.
    cache.insert(cache.end(), texts.begin(), texts.end());

    // Both paths come back in the order of the entries.
    EXPECT_EQ(LoaderCachePaths(cache, "libavcodec.so.59"),
              (std::vector<std::string>{"/usr/local/lib/libavcodec.so.59", "/lib/x86_64-linux-gnu/libavcodec.so.59"}));
    EXPECT_EQ(LoaderCachePaths(cache, "libz.so.1"), std::vector<std::string>{"/lib/x86_64-linux-gnu/libz.so.1"});
    // A name must match whole; the beginning of a soname finds nothing.
    EXPECT_TRUE(LoaderCachePaths(cache, "libavcodec.so").empty());
    // Cut anywhere, it gives what lies whole.
    for (std::size_t size = 0; size < cache.size(); ++size)
        EXPECT_LE(LoaderCachePaths(std::span(cache).first(size), "libavcodec.so.59").size(), 2u);
    // Without the right magic, the bytes are not read as a cache, though the entries are intact.
    cache[0] = 'X';
    EXPECT_TRUE(LoaderCachePaths(cache, "libz.so.1").empty());
}

} // namespace
