// The views of Windows' player stacks under Wine: Media Foundation's
// decoders and DirectShow's filters and DMOs of this process, beside Video
// for Windows, with test decoders registered without a DLL (test_decoders.h)
// in the throw-away prefix. Each view counts what its players would use, and
// a stack that cannot start says why and reads unknown.

#include "avi_info.h"
#include "codec_answer_cache.h"
#include "codec_rows.h"
#include "details_text.h"
#include "riff_builder.h"
#include "stream_analysis.h"
#include "test_decoders.h"
#include "windows_codec_views.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Names a folder that does not exist, so nothing can be started from this path.
constexpr const char* absentCompanion = "C:\\no such folder\\kinotell-codecs32.exe";
// One bit for each stack, in the order of the texts from CodecViewLoadErrors: bit 2 is the second
// entry, Media Foundation. Cinepak, had by Video for Windows and DirectShow, reads 1 | 4 = 5.
constexpr DWORD vfw = 1, mediaFoundation = 2, directShow = 4;

riff::Bytes VideoAudio(const char* code, WORD tag)
{
    riff::WaveFormat wave;
    wave.formatTag = tag;
    wave.channels = 1;
    wave.samplesPerSec = 8000;
    wave.avgBytesPerSec = 1000;
    wave.blockAlign = 1;
    wave.bitsPerSample = 8;
    return riff::aviFile({riff::videoStreamList(riff::videoHeader(code)), riff::audioStreamList(riff::audioHeader(), wave)});
}

// Analyses a clip built in memory. The analysis writes through currentInfo, which points at a
// local here, so it must be cleared before the return. The check is an EXPECT because an ASSERT
// cannot leave a function that returns a value; a failed analysis still reaches the clearing.
AviInfo Analysed(const char* code, WORD tag)
{
    AviInfo info{};
    currentInfo = &info;
    const riff::Bytes file = VideoAudio(code, tag);
    const FileStart start{fileReadOk, file.size(), file.size()};
    EXPECT_EQ(AnalyseAviFileFrom("clip.avi", start, file), 0);
    currentInfo = nullptr;
    return info;
}

// The support text of the video and audio lines.
std::string Support(const std::optional<std::string>& line)
{
    // A missing line becomes a text that no expectation holds, so the comparison fails instead of
    // reading an empty optional.
    if (!line)
        return "no line";
    const auto open = line->find('(', line->find("format"));
    // The first ", " after the parenthesis ends the codec's name. The support text may hold
    // another one, as in "players, unknown for", and must stay whole.
    const auto comma = line->find(", ", open);
    const auto close = line->find(')', comma);
    // In "format (AB, unsupported)" the comma is at 10 and the closing parenthesis at 23, which
    // gives 23 - 10 - 2 = 11 characters from 12: "unsupported".
    return line->substr(comma + 2, close - comma - 2);
}

// The pointers lead into the caller's rows, so that vector must outlive the result and stay
// unchanged. Duplicates are all returned, which lets the tests prove that a code is listed once.
std::vector<const CodecRow*> RowsWithId(const std::vector<CodecRow>& rows, const std::string& id)
{
    std::vector<const CodecRow*> found;
    for (const CodecRow& row : rows)
        if (row.id == id)
            found.push_back(&row);
    return found;
}

int Compare(const char* a, const char* b)
{
    return std::strcmp(a, b);
}

// The order of the members matters: the test decoders are registered before the views are made,
// and the views exist before they are put to use. Destruction runs the other way, so the backend
// goes out of use before it is freed.
class PlayerStacks : public testing::Test {
protected:
    RegisteredTestDecoders registered;
    std::unique_ptr<CodecViewsBackend> views = MakeWindowsCodecViews(false, absentCompanion);
    ScopedCodecBackend use{*views};
};

TEST_F(PlayerStacks, eachViewCountsWhatItsPlayersWouldUse)
{
    ASSERT_EQ(registered.Error(), "");
    BeginCodecSession();
    const ScopedCodecAnswers answers;
    // Without this check a stack that failed to start could pass for one that lacks the codec,
    // since the cases below compare only the have bits.
    EXPECT_EQ(CodecViewLoadErrors(), (std::vector<std::string>{"", "", ""}));
    struct Case {
        const char* code;
        DWORD have;
    };
    const Case cases[] = {
        {"KTMF", mediaFoundation},
        {"ktmf", 0}, // as registered, letter for letter
        {"KTM2", mediaFoundation}, // MapVideo4cc maps it onto KTMF
        {"KTDS", directShow},
        {"ktds", 0},
        {"KTRN", 0}, // a renderer: no output pin
        {"ZZZZ", 0}, // the wildcard filter takes it, and counts for nothing
        {"cvid", vfw | directShow}, // Wine's Cinepak: DirectShow's AVI Decompressor wraps it
    };
    // The whole mask is compared, so a view that wrongly claims a code fails the case as much as
    // one that misses it.
    for (const Case& c : cases)
        EXPECT_EQ(CodecViewsOfCompressor(mmioFOURCC(c.code[0], c.code[1], c.code[2], c.code[3])).have, c.have)
            << c.code;
    // Wine's H.264 decoder is a transform of Media Foundation.
    EXPECT_TRUE(CodecViewsOfCompressor(mmioFOURCC('H', '2', '6', '4')).have & mediaFoundation);
    EXPECT_EQ(CodecViewsOfFormatTag(0x4B4D).have, mediaFoundation);
    // Media Foundation's bit is masked out: its answer for PCM is left open here.
    EXPECT_EQ(CodecViewsOfFormatTag(WAVE_FORMAT_PCM).have & (vfw | directShow), vfw | directShow);
}

TEST_F(PlayerStacks, theDetailsLinesNameTheStacksThatHaveTheCodec)
{
    ASSERT_EQ(registered.Error(), "");
    BeginCodecSession();
    // Needs a name to last until the end of the test; an unnamed temporary would be gone at the
    // semicolon.
    const ScopedCodecAnswers answers;
    const std::vector<std::string> programs = CodecViewPrograms();
    const AviInfo ktmf = Analysed("KTMF", 0x4B4D);
    EXPECT_EQ(ktmf.videoSupported, 1);
    EXPECT_EQ(Support(VideoDetailsLine(ktmf, programs)), "supported by Media Foundation players only");
    EXPECT_EQ(Support(AudioDetailsLine(ktmf, programs)), "supported by Media Foundation players only");
    // The audio tag is mere filling from here on, as only the video line is read.
    EXPECT_EQ(Support(VideoDetailsLine(Analysed("KTDS", 1), programs)), "supported by DirectShow players only");
    EXPECT_EQ(Support(VideoDetailsLine(Analysed("cvid", 1), programs)),
              "supported by Video for Windows and DirectShow players only");
    EXPECT_EQ(Support(VideoDetailsLine(Analysed("KTRN", 1), programs)), "unsupported");
}

TEST_F(PlayerStacks, theCodecPagesListEachStacksDecodersWithTheCodesTheyTake)
{
    ASSERT_EQ(registered.Error(), "");
    BeginCodecSession();
    const std::vector<CodecRow> video = ListVideoCodecs(Compare);
    const std::vector<const CodecRow*> ktmf = RowsWithId(video, "KTMF");
    // Stops the test unless there is exactly one row, because the lines below index the first.
    ASSERT_EQ(ktmf.size(), 1u);
    EXPECT_EQ(ktmf[0]->programs, "MF");
    EXPECT_EQ(ktmf[0]->name, "Kinotell test MFT");
    EXPECT_EQ(ktmf[0]->version, "");
    EXPECT_EQ(ktmf[0]->company, "No Version Info available (no DLL registered)");
    const std::vector<const CodecRow*> ktds = RowsWithId(video, "KTDS");
    ASSERT_EQ(ktds.size(), 1u);
    EXPECT_EQ(ktds[0]->programs, "DS");
    EXPECT_EQ(ktds[0]->name, "Kinotell test filter");
    EXPECT_TRUE(RowsWithId(video, "KTRN").empty());
    const std::vector<const CodecRow*> cvid = RowsWithId(video, "cvid");
    ASSERT_EQ(cvid.size(), 1u);
    // DirectShow also plays this code, but by wrapping the Video for Windows codec, and the page
    // names only VfW for it.
    EXPECT_EQ(cvid[0]->programs, "VfW");

    const std::vector<CodecRow> audio = ListAudioCodecs(Compare);
    const std::vector<const CodecRow*> tag = RowsWithId(audio, "0x4B4D");
    ASSERT_EQ(tag.size(), 1u);
    EXPECT_EQ(tag[0]->programs, "MF");
    EXPECT_EQ(tag[0]->name, "Kinotell test audio MFT");
    EXPECT_EQ(tag[0]->company, "no DLL registered");
}

// Builds its own backend instead of using the fixture, to pass a Media Foundation library name
// that cannot be loaded. No test decoders are registered here.
TEST(PlayerStacksThatCannotStart, sayWhyAndReadUnknownLeavingTheOtherViewsAlone)
{
    const std::unique_ptr<CodecViewsBackend> views =
        MakeWindowsCodecViews(false, absentCompanion, "kinotell-no-such-mfplat.dll");
    ScopedCodecBackend use(*views);
    BeginCodecSession();
    const ScopedCodecAnswers answers;
    // Error 126 is Windows' code for a module that was not found. The empty first and third texts
    // show that the failure stays with its own stack.
    EXPECT_EQ(CodecViewLoadErrors(),
              (std::vector<std::string>{
                  "", "Media Foundation could not start: kinotell-no-such-mfplat.dll could not be loaded (error 126)",
                  ""}));
    EXPECT_EQ(CodecViewsOfCompressor(mmioFOURCC('c', 'v', 'i', 'd')),
              (CodecViewSet{.have = vfw | directShow, .unknown = mediaFoundation}));
    const std::vector<std::string> programs = CodecViewPrograms();
    // The "only" of the same clip's text with all stacks running is gone, since Media Foundation
    // might have the codec too.
    EXPECT_EQ(Support(VideoDetailsLine(Analysed("cvid", 1), programs)),
              "supported by Video for Windows and DirectShow players, unknown for Media Foundation players");
    EXPECT_EQ(Support(VideoDetailsLine(Analysed("ZZZZ", 1), programs)),
              "unsupported, unknown for Media Foundation players");
}

} // namespace
