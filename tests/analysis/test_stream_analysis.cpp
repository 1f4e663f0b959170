/*
 * Runs AnalyseAviFile on small AVI files built in memory and checks the record it fills, its
 * return code and the reason text. Each fixture test sets up the answers of a fake codec backend,
 * writes a file to a temporary directory and analyses it; the backend logs the calls it gets, so
 * their order and arguments can be checked too. The analysis takes only a path and reaches its
 * record through the global currentInfo, which must be set first. It returns 0 on success, -1 for
 * a file that can't be read as AVI, -3 when the first stream is not video and -4 when the second
 * is not audio.
 */
#include "avi_info.h"
#include "fake_codec_backend.h"
#include "message_box.h"
#include "riff_builder.h"
#include "stream_analysis.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using riff::Bytes;

// mmioFOURCC puts the first character in the lowest byte, so this is 0x44495658, the order in
// which the four letters stand in the file.
constexpr FOURCC xvid = mmioFOURCC('X', 'V', 'I', 'D');
constexpr WORD mp3 = 0x0055;

// True when every byte of the record from `from` up to `to` (its end by
// default) is zero.
bool ZeroFrom(const AviInfo& info, std::size_t from, std::size_t to = sizeof(AviInfo))
{
    // Looks at raw bytes, padding included, so a record passes only if it was cleared as a block
    // and not just field by field. The end offset is exclusive, which lets offsetof of the next
    // field be passed as it is.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
    for (std::size_t i = from; i < to; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

// Reduces the log to the kinds of call, so that one comparison checks their number and their
// order.
std::vector<FakeCodecOp> Ops(const FakeCodecBackend& fake)
{
    std::vector<FakeCodecOp> ops;
    for (const FakeCodecCall& call : fake.calls)
        ops.push_back(call.op);
    return ops;
}

// The fake's default answers match typicalAvi("XVID", mp3): one compressor, one audio driver with
// one tag, and one format text. Tests that need other answers replace them after SetUp and before
// Analyse.
class StreamAnalysis : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake.compressors = {{xvid, "xvidvfw.dll"}};
        fake.drivers = {{"MPEG Layer-3", 0x01090000, {{mp3, "MPEG Layer-3"}}}};
        fake.formatTexts = {{mp3, "44.100 kHz, 128 kbit/s, Stereo"}};
        // The handler captures this fixture, so TearDown has to put the previous one back before
        // boxes is destroyed.
        previousHandler = SetMessageBoxHandler([this](const MessageBoxRequest& r) { boxes.push_back(r.text); });
        std::memset(&info, 0x5A, sizeof info); // a fresh allocation holds anything
        currentInfo = &info;
        // A marker text: it shows that a successful analysis leaves the reason alone and that a
        // failed one replaces it.
        std::snprintf(lastErrorText, sizeof lastErrorText, "%s", "an earlier reason");
    }
    void TearDown() override
    {
        SetMessageBoxHandler(previousHandler);
        // The record is a member of the fixture, so the global would point to a dead object once
        // the test is over.
        currentInfo = nullptr;
    }

    // Writes under the same file name each time, so a test can analyse several files in turn and
    // path refers to the latest.
    int Analyse(const Bytes& bytes)
    {
        path = dir.write("clip.avi", bytes).string();
        return AnalyseAviFile(path.c_str());
    }

    static Bytes VideoAudio(const riff::StreamHeader& video, const riff::StreamHeader& audio, const riff::WaveFormat& w)
    {
        return riff::aviFile({riff::videoStreamList(video), riff::audioStreamList(audio, w)});
    }

    FakeCodecBackend fake;
    // Declared after fake, so it is destroyed first, while the backend it refers to still exists.
    ScopedCodecBackend use{fake};
    riff::TempDir dir;
    std::string path;
    AviInfo info;
    std::vector<std::string> boxes;
    MessageBoxHandler previousHandler;
};

TEST_F(StreamAnalysis, videoAndAudioFileFillsEveryFieldAndKeepsThePreviousReason)
{
    ASSERT_EQ(Analyse(riff::typicalAvi("XVID", mp3)), 0);

    EXPECT_STREQ(info.videoFourCC, "XVID");
    EXPECT_STREQ(info.videoCodecName, "XVID");
    EXPECT_EQ(info.videoSupported, 1);
    EXPECT_STREQ(info.videoDriverFile, "xvidvfw.dll");
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    // The frame count is the video stream's length as stored; divided by 25 frames per second it
    // gives the 10 seconds below.
    EXPECT_EQ(info.frameCount, 250u);
    EXPECT_EQ(info.framesPerSecond, 25);
    EXPECT_EQ(info.videoSeconds, 10);

    EXPECT_EQ(info.audioFormatTag, 0x55);
    // The driver's own name wins over the table's, which would be "MP3 Audio Layer".
    EXPECT_STREQ(info.audioCodecName, "MPEG Layer-3");
    EXPECT_EQ(info.audioSupported, 1);
    EXPECT_STREQ(info.audioFormatText, "44.100 kHz, 128 kbit/s, Stereo");
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplesPerSec, 44100u);
    EXPECT_EQ(info.avgBytesPerSec, 16000u);
    EXPECT_EQ(info.audioUnitsPerSecond, 38); // 44100 / 1152
    EXPECT_EQ(info.audioSeconds, 10);        // 383 / 38

    EXPECT_EQ(info.audioStreamCount, 1);
    // SetUp filled the record with 0x5A, so a zero in the unused third slot shows that the
    // analysis clears the record first.
    EXPECT_EQ(info.streams[2].fccType, 0u);
    EXPECT_STREQ(lastErrorText, "an earlier reason");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(StreamAnalysis, unreadableFileLeavesAnAllZeroRecordAndAsksNoManager)
{
    ASSERT_EQ(AnalyseAviFile((dir.path() / "missing.avi").string().c_str()), -1);
    EXPECT_TRUE(ZeroFrom(info, 0));
    EXPECT_STREQ(lastErrorText, "Error on opening");
    EXPECT_TRUE(fake.calls.empty());

    // This file does open and is well-formed RIFF, but its form type is WAVE, so the reason
    // differs from that of the missing file while the return code stays the same.
    ASSERT_EQ(Analyse(riff::riffFile("WAVE", {riff::chunk("fmt ", riff::repeat(0, 16))})), -1);
    EXPECT_TRUE(ZeroFrom(info, 0));
    EXPECT_STREQ(lastErrorText, "Not an AVI file");
}

TEST_F(StreamAnalysis, audioFirstGivesMinusThreeWithItsOwnReasonAndOnlyTheReaderFields)
{
    riff::WaveFormat w;
    ASSERT_EQ(Analyse(riff::aviFile({riff::audioStreamList(riff::audioHeader(), w),
                                     riff::videoStreamList(riff::videoHeader("XVID"))})),
              -3);

    EXPECT_STREQ(lastErrorText, "The 1st stream is not video");
    EXPECT_EQ(info.streams[0].fccType, mmioFOURCC('a', 'u', 'd', 's'));
    EXPECT_EQ(info.streams[1].fccType, mmioFOURCC('v', 'i', 'd', 's'));
    // Wave formats are indexed by stream number, not by audio stream: with audio first the format
    // is in slot 0, in the usual order in slot 1.
    EXPECT_EQ(info.waveFormats[0].wFormatTag, mp3);
    EXPECT_EQ(info.audioStreamCount, 1);
    // The reader has finished by the time the stream order is found to be wrong, so its fields
    // stay filled, while everything from videoFourCC on must still be zero.
    EXPECT_TRUE(ZeroFrom(info, offsetof(AviInfo, videoFourCC)));
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(StreamAnalysis, withoutAnAudioSecondStreamTheVideoFieldsAreFilledAndTheAudioFieldsZero)
{
    const Bytes videoOnly = riff::aviFile({riff::videoStreamList(riff::videoHeader("XVID"))});
    const Bytes twoVideos = riff::aviFile(
        {riff::videoStreamList(riff::videoHeader("XVID")), riff::videoStreamList(riff::videoHeader("DIVX"))});
    for (const Bytes& file : {videoOnly, twoVideos}) {
        // The log grows across analyses, so without this the second file would show two ICInfo
        // calls.
        fake.calls.clear();
        ASSERT_EQ(Analyse(file), -4);
        EXPECT_STREQ(lastErrorText, "The 2nd stream is not audio");
        EXPECT_STREQ(info.videoFourCC, "XVID");
        EXPECT_EQ(info.videoSupported, 1);
        EXPECT_STREQ(info.videoDriverFile, "xvidvfw.dll");
        EXPECT_EQ(info.framesPerSecond, 25);
        EXPECT_EQ(info.videoSeconds, 10);
        // The audio fields; the reader's field after them holds the video format.
        EXPECT_TRUE(ZeroFrom(info, offsetof(AviInfo, audioFormatTag), offsetof(AviInfo, videoFormatFrame)));
        EXPECT_EQ(info.videoFormatFrame.known, 1);
        // The audio managers are not asked at all: the second stream is checked before the first
        // audio call.
        EXPECT_EQ(Ops(fake), std::vector<FakeCodecOp>{FakeCodecOp::ICInfo});
    }
}

TEST_F(StreamAnalysis, managersAreAskedOnceEachInOrderWithTheRecordsTheyRelyOn)
{
    ASSERT_EQ(Analyse(riff::typicalAvi("xvid", mp3)), 0);

    ASSERT_EQ(Ops(fake), (std::vector<FakeCodecOp>{FakeCodecOp::ICInfo, FakeCodecOp::FormatTagDetails,
                                                   FakeCodecOp::FormatDetails}));
    // The file says "xvid" in lower case. The code goes to the manager byte for byte, while the
    // name table ignores case, which is why the name is found below but the driver is not.
    const FakeCodecCall& compressor = fake.calls[0];
    EXPECT_EQ(compressor.fccType, ICTYPE_VIDEO);
    EXPECT_EQ(compressor.fccHandler, mmioFOURCC('x', 'v', 'i', 'd')); // as stored, no change of case

    const FakeCodecCall& tag = fake.calls[1];
    // No particular driver is named, which leaves the choice of one to the audio manager.
    EXPECT_EQ(tag.driver, nullptr);
    EXPECT_EQ(tag.flags, ACM_FORMATTAGDETAILSF_FORMATTAG);
    // The whole structure is compared, so apart from the members set here everything in the
    // request has to be zero. A stray value in another member fails the test.
    ACMFORMATTAGDETAILSA expectedTag{};
    expectedTag.cbStruct = sizeof(ACMFORMATTAGDETAILSA);
    expectedTag.dwFormatTag = mp3;
    EXPECT_EQ(std::memcmp(&tag.tagDetails, &expectedTag, sizeof expectedTag), 0);

    const FakeCodecCall& format = fake.calls[2];
    EXPECT_EQ(format.driver, nullptr);
    EXPECT_EQ(format.flags, ACM_FORMATDETAILSF_FORMAT);
    ACMFORMATDETAILSA expectedFormat{};
    expectedFormat.cbStruct = sizeof(ACMFORMATDETAILSA);
    expectedFormat.dwFormatTag = mp3;
    // The request points into the record itself, at the format of stream 1, so the reader must
    // have filled it before the manager is asked.
    expectedFormat.pwfx = &info.waveFormats[1];
    // The size of a WAVEFORMATEX without extra bytes.
    expectedFormat.cbwfx = 18;
    EXPECT_EQ(std::memcmp(&format.formatDetails, &expectedFormat, sizeof expectedFormat), 0);

    // Lower case stands unchanged, named through the case-blind table; this
    // manager only knows the upper-case code.
    EXPECT_STREQ(info.videoFourCC, "xvid");
    EXPECT_STREQ(info.videoCodecName, "XVID");
    EXPECT_EQ(info.videoSupported, 0);
    EXPECT_STREQ(info.videoDriverFile, "");
}

// A compressor registered with a driver file that is not there cannot be
// opened: the file reads as needing a codec that is not installed.
TEST_F(StreamAnalysis, compressorWhoseDriverFileIsMissingIsNotInstalled)
{
    fake.missingDriverFiles = {"xvidvfw.dll"};
    ASSERT_EQ(Analyse(riff::typicalAvi("XVID", mp3)), 0);
    EXPECT_EQ(info.videoSupported, 0);
    EXPECT_STREQ(info.videoDriverFile, "");
    EXPECT_STREQ(info.videoCodecName, "XVID");
    // A compressor that can't be opened doesn't end the analysis: both audio questions still
    // follow and the result is 0.
    EXPECT_EQ(Ops(fake), (std::vector<FakeCodecOp>{FakeCodecOp::ICInfo, FakeCodecOp::FormatTagDetails,
                                                   FakeCodecOp::FormatDetails}));
}

// One combination of answers from the audio manager. tagKnown and formatDescribed are independent,
// since the codec name and the format text each have a fallback of their own. The name becomes
// part of the test's name, so it may hold only letters, digits and underscores.
struct ManagerCase {
    const char* name;
    WORD tag;
    bool tagKnown;
    bool formatDescribed;
    const char* codecName;
    const char* formatText;
    const char* managerName = "Manager name";
};

class ManagerAnswers : public StreamAnalysis, public ::testing::WithParamInterface<ManagerCase> {};

TEST_P(ManagerAnswers, audioNameAndTextComeFromTheManagerOrTheFallbacks)
{
    const ManagerCase& c = GetParam();
    // An unknown tag is modelled by a driver that is present but lists no tags.
    fake.drivers[0].tags = c.tagKnown ? std::vector<FakeFormatTag>{{c.tag, c.managerName}} : std::vector<FakeFormatTag>{};
    fake.formatTexts = c.formatDescribed ? std::vector<FakeFormatText>{{c.tag, "Manager text"}} : std::vector<FakeFormatText>{};
    riff::WaveFormat w;
    w.formatTag = c.tag;
    // For the fallback text: 176400 bytes per second * 8 / 1000 = 1411.2, shown as 1411.
    w.avgBytesPerSec = 176400;
    w.samplesPerSec = 44100;
    w.channels = 2;

    ASSERT_EQ(Analyse(VideoAudio(riff::videoHeader("XVID"), riff::audioHeader(), w)), 0);
    EXPECT_EQ(info.audioSupported, c.tagKnown ? 1 : 0);
    EXPECT_STREQ(info.audioCodecName, c.codecName);
    EXPECT_STREQ(info.audioFormatText, c.formatText);
    EXPECT_EQ(fake.calls.size(), 3u); // the format is asked for whatever the tag's answer
}

// The codec name falls back in two steps, from the manager to the table and from there to
// "Unknown", as 0x1234 shows. In the last case the tag counts as supported, yet its empty name is
// replaced by the table's.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManagerAnswers,
    ::testing::Values(
        ManagerCase{"knownAndDescribed", mp3, true, true, "Manager name", "Manager text"},
        ManagerCase{"knownNotDescribed", mp3, true, false, "Manager name", "1411 Kbps, 44100 Hz, 2 channels"},
        ManagerCase{"unknownButDescribed", mp3, false, true, "MP3 Audio Layer", "Manager text"},
        ManagerCase{"unknownNotDescribed", mp3, false, false, "MP3 Audio Layer", "1411 Kbps, 44100 Hz, 2 channels"},
        ManagerCase{"unknownToTheTableToo", 0x1234, false, false, "Unknown", "1411 Kbps, 44100 Hz, 2 channels"},
        // A player stack's decoder takes the tag without naming its format.
        ManagerCase{"knownWithoutAName", mp3, true, false, "MP3 Audio Layer", "1411 Kbps, 44100 Hz, 2 channels", ""}),
    [](const ::testing::TestParamInfo<ManagerCase>& p) { return std::string(p.param.name); });

// The first three values are written into the stream header, where rate / scale is units per
// second and length is counted in units. The last two are what the analysis should make of them.
struct RateCase {
    std::uint32_t scale;
    std::uint32_t rate;
    std::uint32_t length;
    LONG unitsPerSecond;
    LONG seconds;
};

class Rates : public StreamAnalysis, public ::testing::WithParamInterface<RateCase> {};

// Both streams take the same arithmetic: the case is checked on each.
TEST_P(Rates, roundedRateAndDurationOfBothStreams)
{
    const RateCase& c = GetParam();
    riff::StreamHeader video = riff::videoHeader("XVID");
    riff::StreamHeader audio = riff::audioHeader();
    for (riff::StreamHeader* h : {&video, &audio}) {
        h->scale = c.scale;
        h->rate = c.rate;
        h->length = c.length;
    }

    ASSERT_EQ(Analyse(VideoAudio(video, audio, riff::WaveFormat{})), 0);
    EXPECT_EQ(info.framesPerSecond, c.unitsPerSecond);
    EXPECT_EQ(info.videoSeconds, c.seconds);
    EXPECT_EQ(info.audioUnitsPerSecond, c.unitsPerSecond);
    EXPECT_EQ(info.audioSeconds, c.seconds);
    // The frame count is the raw length, even where no usable rate exists and the duration is 0.
    EXPECT_EQ(info.frameCount, c.length);
}

// The results follow (rate + scale / 2) / scale in unsigned whole numbers: 30000 over 1001 gives
// 30500 / 1001 = 30, and 2700 / 30 = 90 seconds. 384000 over 4 gives 96000, stored as 96000 -
// 65536 = 30464, while the duration uses the full value: 960000 / 96000 = 10. For 0xFFFFFFFF over
// 2 the sum wraps to 0. A rate of 0 must give a duration of 0 and not a division by zero.
INSTANTIATE_TEST_SUITE_P(Cases, Rates,
                         ::testing::Values(RateCase{1001, 30000, 2700, 30, 90},
                                           RateCase{1001, 24000, 2400, 24, 100},
                                           RateCase{1, 25, 250, 25, 10},
                                           RateCase{100, 2997, 300, 30, 10},
                                           RateCase{2, 5, 9, 3, 3},              // 2.5: a half goes up
                                           RateCase{4, 192000, 480000, 48000, 10},
                                           RateCase{4, 384000, 960000, 30464, 10}, // 96000 is kept to its low 16 bits, the duration is not
                                           RateCase{1152, 44100, 383, 38, 10},
                                           RateCase{1, 65537, 655370, 1, 10},
                                           RateCase{1, 65536, 655360, 0, 10}, // low 16 bits all zero
                                           // no usable rate: the analysis still finishes, with 0
                                           RateCase{0, 25, 250, 0, 0},      // no time scale
                                           RateCase{3, 1, 250, 0, 0},       // below half a unit per second
                                           RateCase{2, 0xFFFFFFFF, 250, 0, 0}), // 32-bit sum wraps
                         [](const ::testing::TestParamInfo<RateCase>& p) {
                             // Test names must be unique within a suite, and length is not part of
                             // this one, so two cases may not share both scale and rate.
                             return "scale" + std::to_string(p.param.scale) + "rate" + std::to_string(p.param.rate);
                         });

TEST_F(StreamAnalysis, fallbackFormatTextTakesItsValuesFromTheWaveFormat)
{
    struct Case {
        std::uint32_t avgBytesPerSec;
        std::uint32_t samplesPerSec;
        std::uint16_t channels;
        const char* text;
    };
    // The last row shows how each value is treated at its limit. 0xFFFFFFFF * 8 is kept to 32
    // bits, 4294967288, and / 1000 gives 4294967. The sample rate is printed as a signed number,
    // the channel count as an unsigned one.
    const Case cases[] = {
        {176400, 44100, 2, "1411 Kbps, 44100 Hz, 2 channels"},
        {16000, 22050, 1, "128 Kbps, 22050 Hz, 1 channels"},
        {0xFFFFFFFF, 0x80000000, 0xFFFF, "4294967 Kbps, -2147483648 Hz, 65535 channels"}, // the longest
    };
    // With no text to offer, the fake manager can't describe the format, so every case takes the
    // fallback.
    fake.formatTexts.clear();
    for (const Case& c : cases) {
        riff::WaveFormat w;
        w.avgBytesPerSec = c.avgBytesPerSec;
        w.samplesPerSec = c.samplesPerSec;
        w.channels = c.channels;
        ASSERT_EQ(Analyse(VideoAudio(riff::videoHeader("XVID"), riff::audioHeader(), w)), 0);
        EXPECT_STREQ(info.audioFormatText, c.text);
        EXPECT_EQ(info.avgBytesPerSec, c.avgBytesPerSec);
        EXPECT_EQ(info.samplesPerSec, c.samplesPerSec);
        EXPECT_EQ(info.channels, c.channels);
    }
}

TEST_F(StreamAnalysis, longManagerTextsKeepTheirLeadingCharacters)
{
    // Each text is longer than its field: 40 characters for 32, 47 for 29 and 60 for 49. The
    // format text changes from F to digits right after its 49th character, so one character too
    // many would show.
    const std::string driver40 = "abcdefghijklmnopqrstuvwxyz0123456789.dll";
    const std::string tag47(47, 'T');
    const std::string format60 = std::string(49, 'F') + "0123456789A";
    fake.compressors = {{xvid, driver40}};
    fake.drivers[0].tags = {{mp3, tag47}};
    fake.formatTexts = {{mp3, format60}};

    ASSERT_EQ(Analyse(riff::typicalAvi("XVID", mp3)), 0);
    EXPECT_EQ(std::string(info.videoDriverFile), driver40.substr(0, 32));
    EXPECT_EQ(std::string(info.audioCodecName), tag47.substr(0, 29));
    EXPECT_EQ(std::string(info.audioFormatText), format60.substr(0, 49));
}

TEST_F(StreamAnalysis, wideDriverNameBecomesUtf8AndIsNeverCutInsideACharacter)
{
    fake.compressors = {{xvid, "pilote vidéo.dll"}};
    ASSERT_EQ(Analyse(riff::typicalAvi("XVID", mp3)), 0);
    EXPECT_STREQ(info.videoDriverFile, "pilote vidéo.dll");

    // "é" takes bytes 32 and 33: the name keeps 31 bytes.
    fake.compressors = {{xvid, std::string(31, 'a') + "é.dll"}};
    ASSERT_EQ(Analyse(riff::typicalAvi("XVID", mp3)), 0);
    EXPECT_EQ(std::string(info.videoDriverFile), std::string(31, 'a'));
}

TEST_F(StreamAnalysis, zeroHandlerCodeIsStillAskedForAndItsAnswerStored)
{
    // This manager, like the platform's, takes a small number as an index.
    ASSERT_EQ(Analyse(riff::typicalAvi(std::string("\0\0\0\0", 4), mp3)), 0);
    EXPECT_STREQ(info.videoFourCC, "");
    EXPECT_STREQ(info.videoCodecName, "Unknown");
    ASSERT_FALSE(fake.calls.empty());
    EXPECT_EQ(fake.calls[0].fccHandler, 0u);
    EXPECT_EQ(info.videoSupported, 1);
    EXPECT_STREQ(info.videoDriverFile, "xvidvfw.dll");

    // A zero inside the code ends the stored text, so only the letters before it can be read back.
    ASSERT_EQ(Analyse(riff::typicalAvi(std::string("DV\0X", 4), mp3)), 0);
    EXPECT_STREQ(info.videoFourCC, "DV");
}

TEST_F(StreamAnalysis, frameSizeIsTheRightAndBottomCoordinates)
{
    riff::StreamHeader offset = riff::videoHeader("XVID");
    // The left and top edges are not subtracted: the width is 330, not 330 - 10 = 320.
    offset.left = 10, offset.top = 10, offset.right = 330, offset.bottom = 250;
    ASSERT_EQ(Analyse(VideoAudio(offset, riff::audioHeader(), riff::WaveFormat{})), 0);
    EXPECT_EQ(info.width, 330);
    EXPECT_EQ(info.height, 250);

    riff::StreamHeader extreme = riff::videoHeader("XVID");
    // The same 16 bits are read in two ways: the right edge as unsigned, 65535, and the bottom
    // edge as signed, -1.
    extreme.right = 0xFFFF, extreme.bottom = 0xFFFF;
    ASSERT_EQ(Analyse(VideoAudio(extreme, riff::audioHeader(), riff::WaveFormat{})), 0);
    EXPECT_EQ(info.width, 65535);
    EXPECT_EQ(info.height, -1);
}

// A frame rectangle and a format block that go into one video stream, with the size expected from
// the two. Unlike in the other case tables, the name is only a trace label, so it may hold blanks.
struct FormatSizeCase {
    const char* name;
    std::uint16_t left, top, right, bottom;
    riff::Bytes format;
    LONG width;
    LONG height;
};

// One writer leaves every video stream header's frame rectangle empty and
// states the size only in the bitmap header.
TEST_F(StreamAnalysis, emptyFrameRectangleTakesTheSizeFromTheFormat)
{
    // The builder takes unsigned values; the casts keep the bits, so a negative height reaches the
    // file as the same 32-bit pattern.
    const auto bitmap = [](std::int32_t width, std::int32_t height) {
        return riff::bitmapInfoData(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), "XVID");
    };
    const riff::Bytes full = bitmap(160, 120);
    // The height is the third 32-bit value of a bitmap header, bytes 8 to 11, so 11 bytes cut off
    // its last byte and no size can be taken.
    const riff::Bytes first11(full.begin(), full.begin() + 11);
    // The format is used only when right and bottom are both zero, whatever left and top hold;
    // with just one of them zero the rectangle stands, as in 0 x 240. A negative height marks a
    // top-down bitmap and loses its sign. INT32_MIN has no positive 32-bit counterpart, so the
    // whole size is dropped, the valid width of 160 included.
    const FormatSizeCase cases[] = {
        {"bottom-up bitmap", 0, 0, 0, 0, bitmap(160, 120), 160, 120},
        {"top-down bitmap", 0, 0, 0, 0, bitmap(160, -120), 160, 120},
        {"left and top set, right and bottom empty", 8, 8, 0, 0, bitmap(160, 120), 160, 120},
        {"format shorter than 12 bytes", 0, 0, 0, 0, first11, 0, 0},
        {"height without a positive counterpart", 0, 0, 0, 0, bitmap(160, INT32_MIN), 0, 0},
        {"only the right edge empty", 0, 0, 0, 240, bitmap(160, 120), 0, 240},
        {"only the bottom edge empty", 0, 0, 320, 0, bitmap(160, 120), 320, 0},
        {"rectangle and format disagree", 0, 0, 320, 240, bitmap(160, 120), 320, 240},
    };
    for (const FormatSizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        riff::StreamHeader video = riff::videoHeader("XVID");
        video.left = c.left, video.top = c.top, video.right = c.right, video.bottom = c.bottom;
        ASSERT_EQ(Analyse(riff::aviFile({riff::streamList(video, c.format),
                                         riff::audioStreamList(riff::audioHeader(), riff::WaveFormat{})})),
                  0);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        // Shows that the audio stream is still analysed when no frame size could be found.
        EXPECT_EQ(info.audioFormatTag, mp3);
    }
}

// Does not use the fixture, because that would install the fake backend.
TEST(StreamAnalysisWithoutBackend, finishesAsIfNothingWereInstalled)
{
    // Guards the premise: a backend left installed by another test would make the results below
    // meaningless.
    ASSERT_EQ(GetCodecBackend(), nullptr);
    riff::TempDir dir;
    const std::string path = dir.write("clip.avi", riff::typicalAvi("XVID", mp3)).string();
    AviInfo info{};
    currentInfo = &info;
    ASSERT_EQ(AnalyseAviFile(path.c_str()), 0);
    EXPECT_EQ(info.videoSupported, 0);
    EXPECT_STREQ(info.videoDriverFile, "");
    EXPECT_EQ(info.audioSupported, 0);
    EXPECT_STREQ(info.audioCodecName, "MP3 Audio Layer");
    // Built from the wave format alone: 16000 bytes per second * 8 / 1000 = 128.
    EXPECT_STREQ(info.audioFormatText, "128 Kbps, 44100 Hz, 2 channels");
    currentInfo = nullptr;
}

} // namespace
