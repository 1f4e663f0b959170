// A backend made of codec views: each question answered over every view,
// the views that have the codec kept with the answer, views made afresh for
// each session, and the file analysis and its details lines over them.

#include "analyse_bytes.h"
#include "avi_info.h"
#include "codec_answer_cache.h"
#include "codec_views_backend.h"
#include "details_text.h"
#include "fake_codec_backend.h"
#include "riff_builder.h"
#include "stream_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr FOURCC div3 = mmioFOURCC('D', 'I', 'V', '3');
constexpr FOURCC cvid = mmioFOURCC('c', 'v', 'i', 'd');
constexpr FOURCC xvid = mmioFOURCC('X', 'V', 'I', 'D');
// A code that none of the fakes registers, for the answer "not installed".
constexpr FOURCC none = mmioFOURCC('Z', 'Z', 'Z', 'Z');
constexpr WORD mp3 = 0x0055;
constexpr WORD adpcm = 0x0002;
constexpr WORD pcm = 0x0001;

// The fakes record each call they get; counting them by kind shows how often a view was really
// asked, which the answers alone would not tell.
std::size_t Count(const FakeCodecBackend& fake, FakeCodecOp op)
{
    return static_cast<std::size_t>(
        std::count_if(fake.calls.begin(), fake.calls.end(), [op](const FakeCodecCall& call) { return call.op == op; }));
}

// Gives an empty string for a record still zeroed, which is how a code that no view has is
// recognised below.
std::string DriverOf(const ICINFO& info)
{
    return WideToAnsi(info.szDriver, std::size(info.szDriver));
}

// DIV3 only for 32-bit programs, cvid for both, XVID registered for both but
// with its 64-bit driver file gone; MP3 only for 32-bit programs, PCM for both.
void Install(FakeCodecViews& fake)
{
    fake.view64.compressors = {{cvid, "iccvid.dll"}, {xvid, "xvid64.dll"}};
    // XVID stays registered in the 64-bit view, but a compressor whose driver file is gone does
    // not count as installed there. The question therefore passes on to the 32-bit view and its
    // xvidvfw.dll.
    fake.view64.missingDriverFiles = {"xvid64.dll"};
    fake.view32.compressors = {{div3, "divxc32.dll"}, {cvid, "iccvid.dll"}, {xvid, "xvidvfw.dll"}};
    fake.view64.drivers = {{"MS-PCM", 0x04000000, {{pcm, "PCM"}, {adpcm, "Microsoft ADPCM"}}}};
    fake.view32.drivers = {{"MS-PCM", 0x04000000, {{pcm, "PCM"}}}, {"Fraunhofer", 0x05000000, {{mp3, "MPEG Layer-3"}}}};
    fake.view32.formatTexts = {{mp3, "44100 Hz, stereo, 128 kbit/s"}};
}

// The sets are bit masks in the order of the views: 1 is the 64-bit view, 2 the 32-bit one, 3
// both. The driver and name handed back are those of the first view that has the codec, so cvid
// reports the 64-bit answer although both have it.
TEST(CodecViews, aCodecIsInstalledWhenAnyViewHasItAndTheViewsThatHaveItAreKept)
{
    FakeCodecViews fake;
    Install(fake);
    struct Case {
        FOURCC code;
        BOOL installed;
        std::string driver; // of the first view that has it
        CodecViewSet views;
    };
    const Case cases[] = {
        {div3, 1, "divxc32.dll", {.have = 2}},
        {cvid, 1, "iccvid.dll", {.have = 3}},
        {xvid, 1, "xvidvfw.dll", {.have = 2}}, // the 64-bit driver file is gone
        {none, 0, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        ICINFO info{};
        EXPECT_EQ(fake.views.ICInfo(ICTYPE_VIDEO, c.code, &info), c.installed);
        EXPECT_EQ(DriverOf(info), c.driver);
        EXPECT_EQ(fake.views.CompressorViews(c.code), c.views);
    }

    struct TagCase {
        WORD tag;
        MMRESULT result;
        std::string name;
        CodecViewSet views;
    };
    const TagCase tags[] = {
        {mp3, MMSYSERR_NOERROR, "MPEG Layer-3", {.have = 2}},
        {pcm, MMSYSERR_NOERROR, "PCM", {.have = 3}},
        {adpcm, MMSYSERR_NOERROR, "Microsoft ADPCM", {.have = 1}},
        {0x1234, ACMERR_NOTPOSSIBLE, "", {}},
    };
    for (const TagCase& c : tags) {
        SCOPED_TRACE(c.name);
        ACMFORMATTAGDETAILSA details{};
        // The caller states the structure's size and the tag it asks for; the flag makes the tag
        // the key of the search, and no driver handle is needed.
        details.cbStruct = sizeof details;
        details.dwFormatTag = c.tag;
        EXPECT_EQ(fake.views.acmFormatTagDetailsA(nullptr, &details, ACM_FORMATTAGDETAILSF_FORMATTAG), c.result);
        EXPECT_EQ(std::string(details.szFormatTag), c.name);
        EXPECT_EQ(fake.views.FormatTagViews(c.tag), c.views);
    }
    // Each view was asked once for each code and tag: the views came with the answers.
    EXPECT_EQ(Count(fake.view32, FakeCodecOp::ICInfo), std::size(cases));
    // Even what the first view has, such as PCM, is asked of the second too, since the set has to
    // cover both. Asking for the set afterwards adds no call.
    EXPECT_EQ(Count(fake.view32, FakeCodecOp::FormatTagDetails), std::size(tags));

    // What is no code (an index, a file's code of zeros) is the first view's question alone.
    ICINFO first{};
    // Zero acts as an index here: it answers with the first compressor of the first view,
    // iccvid.dll, and the set names that view alone.
    EXPECT_EQ(fake.views.ICInfo(ICTYPE_VIDEO, 0, &first), 1);
    EXPECT_EQ(DriverOf(first), "iccvid.dll");
    EXPECT_EQ(fake.views.CompressorViews(0), CodecViewSet{.have = 1});
    // The count is the same as before the question, so the 32-bit view was not asked about the
    // zero.
    EXPECT_EQ(Count(fake.view32, FakeCodecOp::ICInfo), std::size(cases));
}

TEST(CodecViews, aViewThatCannotAnswerReadsUnknownAndLeavesTheOtherAlone)
{
    FakeCodecViews fake;
    Install(fake);
    // The view's lists are emptied along with setting the error, so it has nothing to answer with.
    // The result must still differ from a view that answered and lacks the codec.
    fake.view32.compressors.clear();
    fake.view32.drivers.clear();
    fake.view32.loadError = "the companion crashed";
    ScopedCodecBackend use(fake.views);

    // The failed view's bit moves to unknown and is not just left out of have. For DIV3, which the
    // working view lacks, have is then empty but the answer remains open, not a plain no.
    EXPECT_EQ(CodecViewsOfCompressor(cvid), (CodecViewSet{.have = 1, .unknown = 2}));
    EXPECT_EQ(CodecViewsOfCompressor(div3), (CodecViewSet{.unknown = 2}));
    EXPECT_EQ(CodecViewsOfFormatTag(pcm), (CodecViewSet{.have = 1, .unknown = 2}));
    // One text for each view, in their order, empty for a view that loaded.
    EXPECT_EQ(CodecViewLoadErrors(), (std::vector<std::string>{"", "the companion crashed"}));
}

TEST(CodecViews, aBackendOfItsOwnIsOneUnnamedViewAndIsNotAskedForViews)
{
    FakeCodecBackend fake;
    fake.compressors = {{cvid, "iccvid.dll"}};
    ScopedCodecBackend use(fake);
    ASSERT_EQ(CodecViewNames().size(), 1u);
    EXPECT_EQ(CodecViewNames()[0].name, "");
    // An empty set means that views do not apply here, which callers must not take for "not
    // installed": cvid is registered in this fake. No call may be recorded either, so the plain
    // backend pays nothing for the question.
    EXPECT_EQ(CodecViewsOfCompressor(cvid), CodecViewSet{});
    EXPECT_TRUE(fake.calls.empty());
    // Asked itself, it is its one view.
    EXPECT_EQ(fake.CompressorViews(cvid), CodecViewSet{.have = 1});
    fake.loadError = "no libraries";
    // With a load error, a code it does not have reads as unknown in its single view, bit 0.
    EXPECT_EQ(fake.CompressorViews(div3), CodecViewSet{.unknown = 1});
}

TEST(CodecViews, aSessionViewIsMadeWhenASessionFirstAsksAndAfreshForEachSession)
{
    // Declared before the backend, because the factory counts through a reference to it.
    int made = 0;
    CodecViewsBackend views;
    views.AddView({"64-bit", "64-bit programs"}, std::make_unique<FakeCodecBackend>());
    // The name is given apart from the factory, so the views can be listed without making this
    // one. The factory runs again for a new session once something is asked.
    views.AddSessionView({"32-bit", "32-bit programs"}, [&made] {
        ++made;
        auto view = std::make_unique<FakeCodecBackend>();
        view->compressors = {{div3, "divxc32.dll"}};
        return view;
    });
    ScopedCodecBackend use(views);

    views.StartLoading();
    EXPECT_EQ(CodecViewNames().size(), 2u);
    EXPECT_EQ(made, 0) << "made before a question needed it";
    // Three questions within one session share the view made for the first of them.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CodecViewsOfCompressor(div3).have, 2u);
    EXPECT_EQ(made, 1);

    BeginCodecSession();
    BeginCodecSession(); // a session that asks nothing makes nothing
    EXPECT_EQ(made, 1);
    // Fetching the view by its index counts as needing it, so this line makes the second one; the
    // two session starts before it made none.
    const CodecBackend* before = &views.View(1);
    EXPECT_EQ(made, 2);
    BeginCodecSession();
    EXPECT_EQ(CodecViewsOfCompressor(div3).have, 2u);
    EXPECT_EQ(made, 3);
    EXPECT_NE(&views.View(1), before);
}

TEST(CodecViews, theAnalysisKeepsTheViewsInTheRecordAndTheAnswerCacheKeepsThemForTheRun)
{
    FakeCodecViews fake;
    Install(fake);
    ScopedCodecBackend use(fake.views);
    // Holds the answers for the rest of the test. Without it the counts at the end would grow with
    // the number of files analysed.
    const ScopedCodecAnswers answers;
    // The names for the bits in videoViews and audioViews; the details lines need them to turn a
    // mask into words.
    const std::vector<std::string> programs = CodecViewPrograms();

    // The same codec pair is analysed three times, so the later rounds show that an answer from
    // the cache brings its views with it, and not just the yes or no.
    for (int i = 0; i < 3; ++i) {
        const AviInfo info = AnalyseBytes(VideoAudioFile("DIV3", mp3));
        EXPECT_EQ(info.videoSupported, 1);
        EXPECT_EQ(std::string(info.videoDriverFile), "divxc32.dll");
        EXPECT_EQ(info.videoViews, 2u);
        EXPECT_EQ(info.audioSupported, 1);
        EXPECT_EQ(info.audioViews, 2u);
        EXPECT_EQ(std::string(info.audioFormatText), "44100 Hz, stereo, 128 kbit/s");
        // Mask 2 is one view of two, so the line names the programs it covers. With mask 3, as for
        // cvid below, it says plainly "supported".
        EXPECT_EQ(VideoDetailsLine(info, programs).value(),
                  "Video : format DIV3 (DivX ;-) MPEG-4 (Low-Motion), supported by 32-bit programs only), size = 320 "
                  "* 240 , 25 fps, 0:00:10");
        EXPECT_NE(AudioDetailsLine(info, programs).value().find("(MPEG Layer-3, supported by 32-bit programs only)"),
                  std::string::npos);
    }
    // One question for each code and tag, whatever the number of files.
    EXPECT_EQ(Count(fake.view32, FakeCodecOp::ICInfo), 1u);
    EXPECT_EQ(Count(fake.view32, FakeCodecOp::FormatTagDetails), 1u);

    // PCM and cvid are in both views, a case the loop does not reach; the pair after it is in
    // neither.
    const AviInfo both = AnalyseBytes(VideoAudioFile("cvid", pcm));
    EXPECT_EQ(both.videoViews, 3u);
    EXPECT_NE(VideoDetailsLine(both, programs).value().find("(Radius Cinepak, supported)"), std::string::npos);
    const AviInfo neither = AnalyseBytes(VideoAudioFile("ZZZZ", 0x1234));
    EXPECT_NE(VideoDetailsLine(neither, programs).value().find(", unsupported)"), std::string::npos);
}

} // namespace
