// The GStreamer view on Linux: what GStreamer's real registry decodes (the
// base and good plugins installed, the libav ones not), the two views over
// FFmpeg and GStreamer in the analysis and the codec pages, the package's
// copy of the inventory, and the view missing or failing.

#include "analyse_bytes.h"
#include "avi_info.h"
#include "codec_inventory.h"
#include "codec_module.h"
#include "codec_rows.h"
#include "codec_views_backend.h"
#include "details_text.h"
#include "ffmpeg_codec_backend.h"
#include "gstreamer_inventory.h"
#include "gstreamer_registry.h"
#include "linux_codec_views.h"
#include "riff_builder.h"
#include "stream_analysis.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr WORD pcm = 0x0001;
constexpr WORD mp3 = 0x0055;

// Read once for the whole program: GStreamer starts once, with its registry
// in memory, never in the user's cache.
const GstreamerInventory& Registry()
{
    // Filled on the first call and unchanged afterwards, so a plugin registered later does not
    // appear in it. The in-memory setting has to come before StartGstreamer, since the registry is
    // loaded during the start.
    static const GstreamerInventory inventory = [] {
        KeepGstreamerRegistryInMemory();
        // EXPECT, because a lambda that returns a value cannot use ASSERT. An empty string means
        // that the start succeeded.
        EXPECT_EQ(StartGstreamer(), "");
        return GstreamerRegistryInventory();
    }();
    return inventory;
}

// Looks the index up in Registry().decoders, so codes must come from that same inventory. With the
// codes of another one the index would point into the wrong list. Returns nullptr if the code is
// not listed.
const GstreamerInventory::Decoder* DecoderOf(const std::vector<GstreamerInventory::Code>& codes, DWORD code)
{
    const auto found = std::ranges::find(codes, code, &GstreamerInventory::Code::code);
    return found == codes.end() ? nullptr : &Registry().decoders[found->decoder];
}

TEST(GstreamerRegistry, eachCodeIsTakenByTheDecoderDecodebinWouldPick)
{
    const GstreamerInventory& inv = Registry();
    const struct {
        const char* code;
        const char* decoder; // nullptr: none installed
        const char* pluginFile;
    } cases[] = {
        {"MJPG", "jpegdec", "libgstjpeg.so"},   // the good plugins
        {"THEO", "theoradec", "libgsttheora.so"}, // the base plugins
        {"PIXL", "jpegdec", "libgstjpeg.so"},   // miro VideoXL, which FFmpeg's AVI table does not map
        {"DIB ", "avidemux", "libgstavi.so"},    // raw video needs no decoder
        {"XVID", nullptr, nullptr},              // MPEG-4 part 2: the libav plugins, not installed
        {"ULRA", nullptr, nullptr},              // the RIFF library knows no Ut Video
        {"Mjpg", nullptr, nullptr},              // the library takes each code as written
    };
    // Each code is read character by character, so the literals need all four, as with the
    // trailing space of "DIB ".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const GstreamerInventory::Decoder* decoder =
            DecoderOf(inv.videoCodes, mmioFOURCC(c.code[0], c.code[1], c.code[2], c.code[3]));
        if (!c.decoder) {
            EXPECT_EQ(decoder, nullptr);
            // A code without a decoder has nothing more to check, and the lines below would read
            // through the null pointer.
            continue;
        }
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(decoder->name, c.decoder);
        EXPECT_EQ(decoder->pluginFile, c.pluginFile);
        EXPECT_TRUE(decoder->video);
        EXPECT_TRUE(std::regex_match(decoder->pluginVersion, std::regex(R"(\d+\.\d+\.\d+)")));
        EXPECT_TRUE(decoder->origin.starts_with("GStreamer ")) << decoder->origin;
        // The origin is kept without a remark in brackets at its end, such as a package name may
        // carry.
        EXPECT_FALSE(decoder->origin.ends_with(")")) << decoder->origin;
    }
    // Like raw video, PCM is credited to the demuxer itself, as no decoder is needed.
    ASSERT_NE(DecoderOf(inv.audioTags, pcm), nullptr);
    EXPECT_EQ(DecoderOf(inv.audioTags, pcm)->name, "avidemux");
    ASSERT_NE(DecoderOf(inv.audioTags, mp3), nullptr);
    EXPECT_FALSE(DecoderOf(inv.audioTags, mp3)->video);
    EXPECT_EQ(DecoderOf(inv.audioTags, 0x2000), nullptr); // AC-3: the libav or -ugly plugins
    EXPECT_TRUE(inv.pluginDirectory.ends_with("/gstreamer-1.0")) << inv.pluginDirectory;
    // What the registry gives, the package's copy carries.
    const std::optional<std::string> bytes = SerializeGstreamerInventory(inv);
    ASSERT_TRUE(bytes);
    // Parsing has to give back an equal inventory, so each field that the comparison covers must
    // survive being written and read.
    EXPECT_EQ(ParseGstreamerInventory(*bytes), inv);
}

// FFmpeg and GStreamer side by side, the latter answering from a copy of the shared inventory. A
// test must declare this object before its ScopedCodecBackend, which refers to views.
struct LinuxViews {
    CodecViewsBackend views;
    LinuxViews()
    {
        // The order of the two calls fixes the order of the views, and with it the order in which
        // CodecViewPrograms names them.
        views.AddView({"FFmpeg", "FFmpeg programs"}, std::make_unique<FfmpegCodecBackend>());
        views.AddView({"GStreamer", "GStreamer programs"},
                      std::make_unique<GstreamerCodecBackend>(std::make_shared<const GstreamerInventory>(Registry())));
    }
};

// Elements registered by the test itself for caps the RIFF library gives
// and no installed plugin takes: MPEG-4 part 2 (XVID) and H.264 (H264).
struct TestElement {
    // GObject's inheritance in C needs the parent structure as the first member, so that a pointer
    // to the element is also a valid pointer to its parent.
    GstElement parent;
};
// The class structure follows the same rule: the parent class comes first and nothing is added to
// it.
struct TestElementClass {
    GstElementClass parent;
};
// Describes one test element for TestElementType. The type keeps a pointer to it and reads it when
// the class is set up, which can be after the registration returned, so objects of this kind need
// static storage.
struct TestElementKind {
    const char* longName;
    const char* klass;
    const char* sinkCaps;
};

// Registers a GObject type whose class takes its metadata and its one sink pad from kind. A type
// name can be registered only once in a process, so each element needs its own name and this must
// not run twice for the same one.
GType TestElementType(const char* typeName, const TestElementKind& kind)
{
    GTypeInfo info{};
    info.class_size = sizeof(TestElementClass);
    info.instance_size = sizeof(TestElement);
    info.class_data = &kind;
    // GLib wants a plain function pointer, so the lambda cannot capture anything. The description
    // reaches it as data, the class_data set above.
    info.class_init = [](gpointer klass, gpointer data) {
        const auto* element = static_cast<const TestElementKind*>(data);
        auto* elementClass = GST_ELEMENT_CLASS(klass);
        gst_element_class_set_metadata(elementClass, element->longName, element->klass, "test", "Kinotell");
        GstCaps* caps = gst_caps_from_string(element->sinkCaps);
        gst_element_class_add_pad_template(elementClass,
                                           gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
        // The pad template holds its own reference to the caps, so the one from
        // gst_caps_from_string is given back here.
        gst_caps_unref(caps);
    };
    return g_type_register_static(GST_TYPE_ELEMENT, typeName, &info, GTypeFlags{});
}

// Has the same caps as the decoder below, so only the class text, Parser against Decoder, tells
// the two apart.
constexpr TestElementKind mpeg4Parser{"Test MPEG-4 parser", "Codec/Parser/Video", "video/mpeg, mpegversion=(int)4"};
constexpr TestElementKind mpeg4Decoder{"Test MPEG-4 decoder", "Codec/Decoder/Video", "video/mpeg, mpegversion=(int)4"};
constexpr TestElementKind h264Decoder{"Test H.264 decoder", "Codec/Decoder/Video", "video/x-h264"};

// GStreamer calls this while the plugin is being registered. The && chain stops at the first
// element that fails, and the false result makes the registration fail too. The ranks are 256 + 10
// = 266 for the parser, 0 for the H.264 decoder and 64 for the MPEG-4 decoder.
gboolean RegisterTestElements(GstPlugin* plugin)
{
    // The parser ranks highest and the unranked decoder is the only one for
    // H.264: neither may be taken.
    return gst_element_register(plugin, "kinotellparser", GST_RANK_PRIMARY + 10,
                                TestElementType("KinotellParser", mpeg4Parser))
        && gst_element_register(plugin, "kinotellh264dec", GST_RANK_NONE,
                                TestElementType("KinotellH264Dec", h264Decoder))
        && gst_element_register(plugin, "kinotellmpeg4dec", GST_RANK_MARGINAL,
                                TestElementType("KinotellMpeg4Dec", mpeg4Decoder));
}

TEST(GstreamerRegistry, onlyADecoderOfRankAtLeastMarginalTakesTheCaps)
{
    // Must come before the registration below. Read afterwards, the shared inventory would list
    // kinotellmpeg4dec for XVID, a code that the test of the real plugins expects to have no
    // decoder.
    Registry(); // GStreamer started, with the real plugins only
    ASSERT_TRUE(gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "kinotelltest",
                                           "decoders of the tests", RegisterTestElements, "1.2.3", "LGPL",
                                           "kinotell", "Kinotell Test Plug-ins (Tests)", "https://example.org/"));
    // Read anew, because Registry() would return the inventory stored before the test plugin
    // existed.
    const GstreamerInventory inv = GstreamerRegistryInventory();
    const auto xvid = std::ranges::find(inv.videoCodes, mmioFOURCC('X', 'V', 'I', 'D'), &GstreamerInventory::Code::code);
    ASSERT_NE(xvid, inv.videoCodes.end());
    // The index belongs to this inventory, which is why DecoderOf, with its lookup in the shared
    // one, is not used here.
    const GstreamerInventory::Decoder& decoder = inv.decoders[xvid->decoder];
    EXPECT_EQ(decoder.name, "kinotellmpeg4dec");
    EXPECT_EQ(decoder.longName, "Test MPEG-4 decoder");
    EXPECT_EQ(decoder.pluginFile, "kinotelltest"); // a plugin of the program itself has no file
    EXPECT_EQ(decoder.pluginVersion, "1.2.3");
    // The package name was registered as "Kinotell Test Plug-ins (Tests)"; the remark in brackets
    // is dropped.
    EXPECT_EQ(decoder.origin, "Kinotell Test Plug-ins");
    // With its only decoder unranked, the code is left out of the list altogether instead of being
    // listed without a decoder.
    EXPECT_EQ(std::ranges::find(inv.videoCodes, mmioFOURCC('H', '2', '6', '4'), &GstreamerInventory::Code::code),
              inv.videoCodes.end());
}

TEST(GstreamerView, theDetailsLinesNameTheProgramsThatPlayACodecTheOtherDoesNot)
{
    LinuxViews system;
    const ScopedCodecBackend use(system.views);
    const std::vector<std::string> programs = CodecViewPrograms();
    ASSERT_EQ(programs, (std::vector<std::string>{"FFmpeg programs", "GStreamer programs"}));
    // One row for each outcome: known to the first view only, to the second only, to both, and to
    // neither.
    const struct {
        const char* code;
        const char* support;
    } cases[] = {
        {"ULRA", "supported by FFmpeg programs only"},
        {"PIXL", "supported by GStreamer programs only"},
        {"MJPG", "supported"},
        {"ZZZZ", "unsupported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const AviInfo info = AnalyseBytes(VideoAudioFile(c.code, pcm));
        const std::string line = VideoDetailsLine(info, programs).value();
        // The comma before and the bracket after the text are part of the search. Without them
        // "supported" would also be found in "unsupported" and in "supported by FFmpeg programs
        // only".
        EXPECT_NE(line.find(std::string(", ") + c.support + ")"), std::string::npos) << line;
    }
    const AviInfo pixl = AnalyseBytes(VideoAudioFile("PIXL", pcm));
    // Only the GStreamer view has this code, so the driver file has to come from there although
    // FFmpeg is the first view.
    EXPECT_EQ(std::string(pixl.videoDriverFile), "libgstjpeg.so");
    // PCM plays everywhere: no view is named.
    EXPECT_NE(AudioDetailsLine(pixl, programs).value().find(", supported)"), std::string::npos);
}

TEST(GstreamerView, theCodecPagesListEachViewsDecodersWithTheirPluginAndView)
{
    LinuxViews system;
    const ScopedCodecBackend use(system.views);
    BeginCodecSession();
    const std::vector<CodecRow> video = VideoCodecRows();
    // Takes the first row with this id, so the check of its programs below also shows that no
    // FFmpeg row for THEO comes before it.
    const auto theora = std::ranges::find(video, std::string("THEO"), &CodecRow::id);
    ASSERT_NE(theora, video.end());
    EXPECT_EQ(theora->name, "Theora video decoder");
    EXPECT_TRUE(std::regex_match(theora->version, std::regex(R"(\d+\.\d+\.\d+)"))) << theora->version;
    // The company column joins the origin of the plugin and, in brackets, its file.
    EXPECT_EQ(theora->company, "GStreamer Base Plugins (libgsttheora.so)");
    EXPECT_EQ(theora->programs, "GStreamer");
    // A code that both views know has a row for each of them, so the id alone does not pick one;
    // the programs column has to match too.
    const auto ffmpegMjpg = std::ranges::find_if(
        video, [](const CodecRow& row) { return row.id == "MJPG" && row.programs == "FFmpeg"; });
    const auto gstreamerMjpg = std::ranges::find_if(
        video, [](const CodecRow& row) { return row.id == "MJPG" && row.programs == "GStreamer"; });
    ASSERT_NE(ffmpegMjpg, video.end());
    ASSERT_NE(gstreamerMjpg, video.end());
    EXPECT_EQ(gstreamerMjpg->company, "GStreamer Good Plugins (libgstjpeg.so)");

    const std::vector<CodecRow> audio = AudioCodecRows();
    // Audio rows have the format tag as their id, written as 0x and four hexadecimal digits.
    const auto mpg123 = std::ranges::find_if(
        audio, [](const CodecRow& row) { return row.id == "0x0055" && row.programs == "GStreamer"; });
    ASSERT_NE(mpg123, audio.end());
    // Here the column holds the plugin file alone, with no origin in front and no brackets.
    EXPECT_EQ(mpg123->company, "libgstmpg123.so");
}

// A small valid inventory with fixed contents, so the tests of the copy and of the backend do not
// depend on the installed plugins. The second number of each code or tag is a position in
// decoders, so reordering that list means changing these numbers.
GstreamerInventory SmallInventory()
{
    GstreamerInventory inv;
    inv.pluginDirectory = "/usr/lib/gstreamer-1.0";
    inv.decoders = {{"jpegdec", "JPEG image decoder", "libgstjpeg.so", "1.22.0", "GStreamer Good Plugins", true},
                    {"pngdec", "PNG image decoder", "libgstpng.so", "1.22.0", "GStreamer Good Plugins", true},
                    {"mulawdec", "Mu Law audio decoder", "libgstmulaw.so", "1.22.0", "GStreamer Good Plugins", false},
                    {"alawdec", "A Law audio decoder", "libgstalaw.so", "1.21.90", "GStreamer Good Plugins", false}};
    inv.videoCodes = {{mmioFOURCC('M', 'J', 'P', 'G'), 0}, {mmioFOURCC('P', 'N', 'G', ' '), 1}};
    // The codes must ascend by number, not by spelling. The first character is the lowest byte, so
    // "MJPG" is 0x47504A4D and "PNG " is 0x20474E50, and PNG comes first after sorting.
    std::ranges::sort(inv.videoCodes, {}, &GstreamerInventory::Code::code);
    // Already in ascending order of the tags: 0x0006 uses decoder 3, alawdec, and 0x0007 uses
    // decoder 2, mulawdec.
    inv.audioTags = {{0x0006, 3}, {0x0007, 2}};
    return inv;
}

TEST(GstreamerInventoryCopy, onlyBytesAsWrittenAreRead)
{
    const std::string bytes = SerializeGstreamerInventory(SmallInventory()).value();
    EXPECT_EQ(ParseGstreamerInventory(bytes), SmallInventory());
    // Replaces the first place where from occurs. The text has to be present, because replace
    // throws if find returned npos.
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string changed = bytes;
        changed.replace(changed.find(from), from.size(), to);
        // Written again with a checksum that fits, so that the format itself is checked.
        const auto end = changed.rfind("end\t");
        // Leaves everything before the closing "end" line, which is the part the checksum is
        // calculated from.
        changed.resize(end);
        // Sixteen hexadecimal digits and the terminating zero.
        char sum[17];
        std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(InventoryChecksum(changed)));
        return changed + "end\t" + sum + "\n";
    };
    // The first two cases leave the old checksum as it was; the others get a fitting one, so they
    // must fail on their contents. Index 9 lies past the four decoders, 0 to 3, and tag 8 would
    // stand before tag 7.
    const struct {
        const char* what;
        std::string bytes;
    } broken[] = {
        {"cut short", bytes.substr(0, bytes.size() / 2)},
        {"a byte changed", std::string(bytes).replace(bytes.find("jpegdec"), 1, "J")},
        {"a decoder index past the list", edited("audio\t7\t2", "audio\t7\t9")},
        {"tags out of order", edited("audio\t6\t3", "audio\t8\t3")},
        {"a plugin file that is a path", edited("libgstpng.so", "../libgstpng.so")},
        {"another version", edited("inventory 1", "inventory 2")},
    };
    for (const auto& b : broken)
        EXPECT_EQ(ParseGstreamerInventory(b.bytes), std::nullopt) << b.what;
    GstreamerInventory tab = SmallInventory();
    // Tabs separate the fields of the written form, so a name with a tab cannot be stored and the
    // whole inventory is refused.
    tab.decoders[0].longName = "JPEG\tdecoder";
    EXPECT_EQ(SerializeGstreamerInventory(tab), std::nullopt);
}

TEST(GstreamerInventoryCopy, isUsedOnlyWhileItsFilesAreAsTheyWereAndNoVariableAddsPlugins)
{
    const fs::path dir = fs::path(testing::TempDir()) / "gstreamer-copy";
    // Removes what an earlier run left, such as the plugin file that the last step makes longer.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path module = dir / "libkinotell_gstreamer.so";
    const fs::path plugin = dir / "libgstjpeg.so";
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // IdentityOf looks at it.
    std::ofstream(module) << "module";
    std::ofstream(plugin) << "plugin";
    GstreamerInventory inv = SmallInventory();
    inv.madeFrom = {IdentityOf(module).value(), IdentityOf(plugin).value()};
    LoaderFiles loader{(dir / "ld.so.cache").string(), (dir / "ld.so.preload").string()};
    // Neither loader file has been created in the fresh folder, and the checksum still has a
    // value: a missing cache counts as a state that can be compared.
    inv.loaderCache = LoaderCacheChecksum(loader.cache).value();
    const fs::path copy = dir / "gstreamer";
    std::ofstream(copy) << SerializeGstreamerInventory(inv).value();

    // The unchanged case has to match first, so that each refusal below can be put down to the one
    // thing altered before it.
    EXPECT_EQ(MatchingGstreamerInventory(copy, module, loader), inv);
    setenv("GST_PLUGIN_PATH", "/opt/plugins", 1);
    EXPECT_EQ(MatchingGstreamerInventory(copy, module, loader), std::nullopt);
    // The variable belongs to the whole process. Left set, it would make the next checks fail for
    // the wrong reason and reach later tests.
    unsetenv("GST_PLUGIN_PATH");
    const fs::path other = dir / "libother.so";
    std::ofstream(other) << "another module";
    EXPECT_EQ(MatchingGstreamerInventory(copy, other, loader), std::nullopt); // made with another module
    // Grows the file from 6 to 15 bytes, so it no longer fits the identity recorded in the copy.
    // This comes last because the file is not restored.
    std::ofstream(plugin, std::ios::app) << " upgraded";
    EXPECT_EQ(MatchingGstreamerInventory(copy, module, loader), std::nullopt);
}

TEST(GstreamerInventoryBackend, answersAsTheCodecManagersDo)
{
    // The methods are called on the object itself, so no ScopedCodecBackend is needed here.
    GstreamerCodecBackend backend(std::make_shared<const GstreamerInventory>(SmallInventory()));
    ICINFO info{};
    // This answer also decides what DriverVersion can describe below, so the order of the calls
    // matters.
    ASSERT_TRUE(backend.ICInfo(ICTYPE_VIDEO, mmioFOURCC('P', 'N', 'G', ' '), &info));
    EXPECT_EQ(WideToAnsi(info.szDriver, std::size(info.szDriver)), "libgstpng.so");
    EXPECT_FALSE(backend.ICInfo(ICTYPE_VIDEO, mmioFOURCC('m', 'j', 'p', 'g'), &info)); // as written only
    // The plugin file's version information describes the decoder just given out.
    const auto version = backend.DriverVersion("/usr/lib/gstreamer-1.0/libgstpng.so");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->tables.at(0).values.at(1).second, "PNG image decoder");
    // The JPEG plugin is in the inventory, but the last decoder given out was pngdec. The failed
    // query for "mjpg" in between did not change that.
    EXPECT_EQ(backend.DriverVersion("/usr/lib/gstreamer-1.0/libgstjpeg.so"), std::nullopt);

    // An audio driver for each plugin, with its own tags.
    std::vector<HACMDRIVERID> drivers;
    backend.acmDriverEnum(
        [](HACMDRIVERID id, DWORD_PTR list, DWORD) {
            // The instance argument carries the address of the vector through the enumeration, as
            // the lambda cannot capture it.
            reinterpret_cast<std::vector<HACMDRIVERID>*>(list)->push_back(id);
            return BOOL{1};
        },
        reinterpret_cast<DWORD_PTR>(&drivers), 0);
    // Of the four decoders two are for video, which leaves two audio plugins.
    ASSERT_EQ(drivers.size(), 2u);
    ACMDRIVERDETAILSA details{};
    details.cbStruct = sizeof details;
    ASSERT_EQ(backend.acmDriverDetailsA(drivers[0], &details, 0), MMSYSERR_NOERROR);
    // The A Law plugin comes first here although the decoder list names Mu Law before it.
    EXPECT_STREQ(details.szShortName, "libgstalaw.so");
    EXPECT_STREQ(details.szLongName, "GStreamer Good Plugins (libgstalaw.so)");
    // Version 1.21.90 is packed as major << 24 | minor << 16 | build: 0x01000000 | 0x00150000 |
    // 0x5A = 0x0115005A.
    EXPECT_EQ(details.vdwDriver, DWORD{1} << 24 | 21 << 16 | 90);
    EXPECT_EQ(details.cFormatTags, 1u);
    HACMDRIVER had = nullptr;
    // The second driver is the Mu Law plugin, whose only tag is 0x0007. Tag 0x0006 is therefore
    // refused through this handle and found through the null handle, which covers both drivers.
    ASSERT_EQ(backend.acmDriverOpen(&had, drivers[1], 0), MMSYSERR_NOERROR);
    ACMFORMATTAGDETAILSA tag{};
    tag.cbStruct = sizeof tag;
    tag.dwFormatTag = 0x0006;
    EXPECT_EQ(backend.acmFormatTagDetailsA(had, &tag, ACM_FORMATTAGDETAILSF_FORMATTAG), ACMERR_NOTPOSSIBLE);
    EXPECT_EQ(backend.acmFormatTagDetailsA(nullptr, &tag, ACM_FORMATTAGDETAILSF_FORMATTAG), MMSYSERR_NOERROR);
    EXPECT_STREQ(tag.szFormatTag, "A Law audio decoder");
    EXPECT_EQ(backend.acmDriverClose(had, 0), MMSYSERR_NOERROR);
}

// The programs' own choice of views, with the paths pointed at a scratch folder.
struct ScratchPaths {
    // A fixed name shared by the tests that use this structure, so the constructor has to clear
    // the folder before each use.
    fs::path dir = fs::path(testing::TempDir()) / "gstreamer-views";
    LinuxCodecPaths paths;
    ScratchPaths()
    {
        fs::remove_all(dir);
        fs::create_directories(dir / "plugins");
        // Starts from the default paths and replaces only those set below; the path of the
        // GStreamer module stays as it is unless a test changes it.
        paths = DefaultLinuxCodecPaths();
        // Neither copy exists in the cleared folder, so no saved inventory can answer in place of
        // what the test sets up.
        paths.ffmpegCache = (dir / "no-ffmpeg-copy").string();
        paths.gstreamerCache = (dir / "no-gstreamer-copy").string();
        paths.gstreamerPlugins = (dir / "plugins").string();
    }
};

TEST(GstreamerView, existsOnlyWhereGstreamerCanReadAviFiles)
{
    ScratchPaths scratch;
    // libgstreamer1.0-0 alone brings its core plugins, no AVI demuxer:
    // one view, as without GStreamer.
    std::ofstream(scratch.dir / "plugins" / "libgstcoreelements.so") << "core";
    // The plugin files hold only a word of text. The number of views thus follows from which file
    // names are present, not from loading them.
    EXPECT_EQ(MakeLinuxCodecBackend(scratch.paths)->ViewCount(), 1u);

    std::ofstream(scratch.dir / "plugins" / "libgstavi.so") << "avi";
    const std::unique_ptr<CodecBackend> both = MakeLinuxCodecBackend(scratch.paths);
    ASSERT_EQ(both->ViewCount(), 2u);
    EXPECT_EQ(both->ViewName(1).name, "GStreamer");
    EXPECT_EQ(both->ViewLoadError(1), "");
}

TEST(GstreamerView, aModuleThatCannotLoadMakesTheViewsAnswersUnknownWithItsReason)
{
    ScratchPaths scratch;
    // Without the demuxer's file there would be no GStreamer view, and the failing module would
    // never show.
    std::ofstream(scratch.dir / "plugins" / "libgstavi.so") << "avi";
    scratch.paths.gstreamerModule = (scratch.dir / "libkinotell_gstreamer.so").string();
    // The file exists but is plain text, so the dynamic loader has to reject it.
    std::ofstream(scratch.paths.gstreamerModule) << "not a library";
    const std::unique_ptr<CodecBackend> views = MakeLinuxCodecBackend(scratch.paths);
    const ScopedCodecBackend use(*views);
    const std::vector<std::string> errors = CodecViewLoadErrors();
    // One entry for each view, in view order; a view without an error has an empty string.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "");
    EXPECT_NE(errors[1].find(scratch.paths.gstreamerModule), std::string::npos) << errors[1];
    const CodecViewSet mjpg = CodecViewsOfCompressor(mmioFOURCC('M', 'J', 'P', 'G'));
    // Each view has one bit, 1 << index. FFmpeg, index 0, has the codec: 1. GStreamer, index 1,
    // could not be asked: 2. A failed view is thus kept apart from one that answers no.
    EXPECT_EQ(mjpg.have, 1u);
    EXPECT_EQ(mjpg.unknown, 2u);
}

} // namespace
