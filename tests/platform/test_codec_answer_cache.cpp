// The codec managers' answers kept for a run or a selection: each distinct
// question asked once, every file given the answer asking would give it.

#include "avi_info.h"
#include "codec_answer_cache.h"
#include "codec_rows.h"
#include "fake_codec_backend.h"
#include "riff_builder.h"
#include "stream_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using riff::Bytes;

constexpr WORD mp3 = 0x0055;
constexpr WORD pcm = 0x0001;

Bytes VideoAudio(const char* code, WORD tag, std::uint32_t samplesPerSec)
{
    riff::WaveFormat w;
    w.formatTag = tag;
    w.samplesPerSec = samplesPerSec;
    return riff::aviFile({riff::videoStreamList(riff::videoHeader(code)), riff::audioStreamList(riff::audioHeader(), w)});
}

std::size_t Count(const FakeCodecBackend& fake, FakeCodecOp op)
{
    return static_cast<std::size_t>(
        std::count_if(fake.calls.begin(), fake.calls.end(), [op](const FakeCodecCall& call) { return call.op == op; }));
}

class CodecAnswers : public testing::Test {
protected:
    void SetUp() override
    {
        fake.compressors = {{mmioFOURCC('X', 'V', 'I', 'D'), "xvidvfw.dll"}, {mmioFOURCC('D', 'I', 'V', 'X'), "gone.dll"}};
        fake.missingDriverFiles = {"gone.dll"};
        fake.drivers = {{"MPEG Layer-3", 0x01090000, {{mp3, "MPEG Layer-3"}}}};
        fake.formatTexts = {{mp3, "MPEG Layer-3 format"}};
    }
    void TearDown() override { currentInfo = nullptr; }

    // Each file's record, analysed from its bytes.
    std::vector<AviInfo> AnalyseAll()
    {
        std::vector<AviInfo> records(files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            currentInfo = &records[i];
            const FileStart start{fileReadOk, files[i].size(), files[i].size()};
            results.push_back(AnalyseAviFileFrom("clip.avi", start, files[i]));
        }
        return records;
    }

    FakeCodecBackend fake;
    ScopedCodecBackend use{fake};
    std::vector<Bytes> files = {
        VideoAudio("XVID", mp3, 44100), VideoAudio("XVID", mp3, 22050), VideoAudio("DIVX", mp3, 44100),
        VideoAudio("ZZZZ", pcm, 44100), VideoAudio("XVID", mp3, 44100), VideoAudio("DIVX", pcm, 8000),
        riff::aviFile({riff::videoStreamList(riff::videoHeader("XVID"))}), // video only
    };
    std::vector<int> results;
};

TEST_F(CodecAnswers, eachDistinctQuestionIsAskedOnceAndEveryFileGetsTheAnswerItWouldGet)
{
    const std::vector<AviInfo> asked = AnalyseAll();
    const std::vector<int> askedResults = results;
    ASSERT_EQ(Count(fake, FakeCodecOp::ICInfo), files.size());

    fake.calls.clear();
    results.clear();
    std::vector<AviInfo> kept;
    {
        const ScopedCodecAnswers answers;
        kept = AnalyseAll();
    }
    EXPECT_EQ(results, askedResults);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(std::memcmp(&asked[i], &kept[i], sizeof(AviInfo)), 0) << "file " << i;
    EXPECT_EQ(Count(fake, FakeCodecOp::ICInfo), 3u);           // XVID, DIVX, ZZZZ
    EXPECT_EQ(Count(fake, FakeCodecOp::FormatTagDetails), 2u); // 0x0055, 0x0001
    EXPECT_EQ(Count(fake, FakeCodecOp::FormatDetails), 4u);    // by tag and wave format: four distinct formats
    // A driver file found missing once is not looked for again: DIVX stays unsupported.
    EXPECT_EQ(kept[2].videoSupported, 0);
    EXPECT_STREQ(kept[2].videoDriverFile, "");
    EXPECT_EQ(kept[0].videoSupported, 1);
}

TEST_F(CodecAnswers, answersLastAsLongAsTheScopeAndTheInventoriesAskEachTime)
{
    {
        const ScopedCodecAnswers answers;
        AnalyseAll();
        fake.calls.clear();
        ListVideoCodecs([](const char* a, const char* b) { return std::strcmp(a, b); });
        ListAudioCodecs([](const char* a, const char* b) { return std::strcmp(a, b); });
        const std::size_t inventoryCalls = fake.calls.size();
        ListAudioCodecs([](const char* a, const char* b) { return std::strcmp(a, b); });
        EXPECT_GT(Count(fake, FakeCodecOp::DriverEnum), 1u); // asked again, not kept
        EXPECT_GT(fake.calls.size(), inventoryCalls);
        // In front of the backend, the keeper passes on which backend answers
        // and why its libraries could not load.
        fake.loadError = "libavcodec.so.59: file too short";
        EXPECT_EQ(&GetCodecBackend()->Source(), &fake);
        EXPECT_EQ(GetCodecBackend()->LoadError(), fake.loadError);
        fake.loadError.clear();
    }
    EXPECT_EQ(GetCodecBackend(), &fake);

    // A new run asks again: an installed codec shows in the next one.
    fake.missingDriverFiles.clear();
    fake.calls.clear();
    results.clear();
    const ScopedCodecAnswers next;
    const std::vector<AviInfo> records = AnalyseAll();
    EXPECT_EQ(Count(fake, FakeCodecOp::ICInfo), 3u);
    EXPECT_EQ(records[2].videoSupported, 1);
    EXPECT_STREQ(records[2].videoDriverFile, "gone.dll");
}

TEST(CodecAnswersWithoutBackend, scopeDoesNothing)
{
    ASSERT_EQ(GetCodecBackend(), nullptr);
    {
        const ScopedCodecAnswers answers;
        EXPECT_EQ(GetCodecBackend(), nullptr);
    }
    EXPECT_EQ(GetCodecBackend(), nullptr);
}

} // namespace
