/*
 * Checks what the AVI header reader returns, records and reports for files built in memory. The
 * AviReaderTest cases go through the reader's own entry points and so also cover the error text,
 * the message boxes and the global record. The AviHeaderScan cases hand bytes straight to
 * ParseAviHeaderWindow with a record of their own. Most tests loop over a table of cases, name the
 * current one with SCOPED_TRACE, and compare the record as a one-line Summary.
 */
#include "avi_header_parser.h"
#include "avi_info.h"
#include "avi_reader.h"
#include "avi_reader_test.h"
#include "find_file.h"
#include "message_box.h"
#include "riff_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace riff;

namespace {

constexpr FOURCC vids = mmioFOURCC('v', 'i', 'd', 's');
constexpr FOURCC auds = mmioFOURCC('a', 'u', 'd', 's');

// What the scan recorded, in one line: the stream types ("-" for an empty
// entry), the audio stream count and the three format tags.
std::string Summary(const AviInfo& r)
{
    // For example "vidsaudsauds a2 0 85 6" is a video stream and two audio streams; the video slot
    // has format tag 0, the audio slots have 85 and 6.
    std::string s;
    for (const StreamInfo& st : r.streams)
        s += st.fccType == 0 ? std::string("-") : std::string(reinterpret_cast<const char*>(&st.fccType), 4);
    s += " a" + std::to_string(r.audioStreamCount);
    for (const WAVEFORMATEX& w : r.waveFormats)
        s += " " + std::to_string(w.wFormatTag);
    return s;
}

Bytes hdrl(std::initializer_list<Bytes> children)
{
    return list("hdrl", children);
}

// Stands for the picture data behind the headers. The scan ends at a movi identifier, so streams
// placed after this list must not be recorded.
Bytes moviList()
{
    return list("movi", {chunk("00dc", repeat(0xAB, 16))});
}

Bytes avi(std::initializer_list<Bytes> children)
{
    return riffFile("AVI ", children);
}

// The format is filler, so only its size matters: 40 is a multiple of four, and a test passes 42
// to shift what follows by two bytes.
Bytes videoList(std::size_t formatSize = 40)
{
    return list("strl", {chunk("strh", strhData(videoHeader())), chunk("strf", repeat(0x11, formatSize))});
}

// The default tag 0x0055 is the 85 seen in the summaries; other tags tell several audio streams
// apart.
Bytes audioList(std::uint16_t tag = 0x0055)
{
    WaveFormat w;
    w.formatTag = tag;
    return audioStreamList(audioHeader(), w);
}

// Takes the format as raw bytes, so that a test can make it shorter, longer or odd in size. No pad
// byte is added after an odd one.
Bytes audioListWithFormat(const Bytes& format)
{
    return list("strl", {chunk("strh", strhData(audioHeader())), chunk("strf", format)});
}


TEST_F(AviReaderTest, typicalFileRecordsVideoThenAudio)
{
    // Apart from left and top, the values set here differ from one another, so a field stored in
    // the wrong place shows up.
    StreamHeader v = videoHeader("DIVX");
    v.flags = 0x10;
    v.priority = 3;
    v.language = 9;
    v.initialFrames = 1;
    v.scale = 1001;
    v.rate = 30000;
    v.start = 2;
    v.length = 1234;
    v.suggestedBufferSize = 65536;
    v.sampleSize = 7;
    v.left = 0xFFFF; // widened unsigned
    v.top = 0xFFFF;  // widened signed
    v.right = 640;
    v.bottom = 480;
    WaveFormat w;
    w.formatTag = 0x0161;
    w.channels = 2;
    w.samplesPerSec = 48000;
    w.avgBytesPerSec = 24000;
    w.blockAlign = 4;
    w.bitsPerSample = 16;
    w.cbSize = 0;

    ASSERT_EQ(Read(aviFile({videoStreamList(v), audioStreamList(audioHeader(), w)})), 0);

    const StreamInfo& s = record.streams[0];
    EXPECT_EQ(s.fccType, vids);
    EXPECT_EQ(s.fccHandler, mmioFOURCC('D', 'I', 'V', 'X'));
    EXPECT_EQ(s.dwFlags, 0x10u);
    EXPECT_EQ(s.dwCaps, 0u);
    EXPECT_EQ(s.wPriority, 3);
    EXPECT_EQ(s.wLanguage, 9);
    EXPECT_EQ(s.dwInitialFrames, 1u);
    EXPECT_EQ(s.dwScale, 1001u);
    EXPECT_EQ(s.dwRate, 30000u);
    EXPECT_EQ(s.dwStart, 2u);
    EXPECT_EQ(s.dwLength, 1234u);
    EXPECT_EQ(s.dwSuggestedBufferSize, 65536u);
    // The quality is not set above, so this is the value that came with videoHeader.
    EXPECT_EQ(s.dwQuality, 0xFFFFFFFFu);
    EXPECT_EQ(s.dwSampleSize, 7u);
    // The same 16 bits, 0xFFFF, must come out as 65535 in left and as -1 in top.
    EXPECT_EQ(s.rcFrame.left, 65535);
    EXPECT_EQ(s.rcFrame.top, -1);
    EXPECT_EQ(s.rcFrame.right, 640);
    EXPECT_EQ(s.rcFrame.bottom, 480);
    EXPECT_EQ(s.dwEditCount, 0u);
    EXPECT_EQ(s.dwFormatChangeCount, 0u);
    EXPECT_EQ(s.szName[0], '\0');

    EXPECT_EQ(record.streams[1].fccType, auds);
    EXPECT_EQ(record.streams[1].dwScale, 1152u);
    EXPECT_EQ(record.streams[1].dwRate, 44100u);
    EXPECT_TRUE(IsZero(&record.streams[2], sizeof record.streams[2]));
    // A format is stored under the index of its stream, not of its audio stream: the video stream
    // leaves slot 0 empty and the first audio format goes to slot 1.
    EXPECT_TRUE(IsZero(&record.waveFormats[0], sizeof record.waveFormats[0]));
    const Bytes stored = waveFormatData(w);
    // 18 bytes are the whole of a WAVEFORMATEX, from the format tag to cbSize.
    EXPECT_EQ(std::memcmp(&record.waveFormats[1], stored.data(), 18), 0);
    EXPECT_EQ(record.audioStreamCount, 1);

    EXPECT_TRUE(boxes.empty());
    // Success leaves the earlier error text alone; only a failure replaces it.
    EXPECT_STREQ(lastErrorText, "previous reason");
}

// One file that must be refused, with the code returned and the text left in lastErrorText.
struct FailureCase {
    const char* name;
    Bytes bytes;
    int result;
    const char* reason;
};

TEST_F(AviReaderTest, eachFailureGivesItsCodeAndReasonAndRecordsNothing)
{
    // The order of the checks shows in the codes: three bytes are already enough to fail as "Not a
    // RIFF file", and a RIFF header without a whole form type fails as "Not an AVI file". Where
    // movi comes first, the scan stops before the video list, so there are no streams. A strh
    // identifier alone is no stream either: at least one byte of its data must have been read.
    const FailureCase cases[] = {
        {"empty file", {}, -2, "File too small"},
        {"three bytes of RIFF", fourcc("RIF"), -3, "Not a RIFF file"},
        {"RIFX", cat({fourcc("RIFX"), le32(4), fourcc("AVI ")}), -3, "Not a RIFF file"},
        {"riff", cat({fourcc("riff"), le32(4), fourcc("AVI ")}), -3, "Not a RIFF file"},
        {"WAVE form", riffFile("WAVE", {chunk("fmt ", waveFormatData({})), chunk("data", repeat(0, 8))}), -4,
            "Not an AVI file"},
        {"lower-case form", riffFile("avi ", {hdrl({videoList()})}), -4, "Not an AVI file"},
        {"RIFF cut before its form", cat({fourcc("RIFF"), le32(2), le16(0)}), -4, "Not an AVI file"},
        {"just the 12 bytes of the RIFF header", riffFile("AVI ", {}), -5, "No streams"},
        {"movi before any stream header", avi({moviList(), hdrl({videoList()})}), -5, "No streams"},
        {"strh whose size is cut off", avi({fourcc("strh"), le16(56)}), -5, "No streams"},
        {"strh with no data byte read", avi({chunk("strh", {})}), -5, "No streams"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set afresh for each case, or the reason left by the case before could pass for this
        // one's.
        std::strcpy(lastErrorText, "previous reason");
        EXPECT_EQ(Read(c.bytes), c.result);
        EXPECT_STREQ(lastErrorText, c.reason);
        // The record is not cleared between the cases, since each must leave it zero; one that
        // writes to it makes the later ones fail as well.
        EXPECT_TRUE(IsZero(&record, sizeof record));
    }
}

TEST_F(AviReaderTest, bytesReadEarlierAreAnalysedLikeAFreshRead)
{
    const Bytes typical = typicalAvi();
    const FileStart start{fileReadOk, typical.size(), typical.size() + 1000};
    // This test writes no early.avi, so the result has to come from the start and the bytes handed
    // over.
    EXPECT_EQ(ReadAviHeadersFrom("early.avi", start, typical), 0);
    EXPECT_EQ(Summary(record), "vidsauds- a1 0 85 0");
    ASSERT_EQ(boxes.size(), 0u); // longer than its RIFF size: no warning

    // Cleared again, so that the check below shows that the failed open recorded nothing.
    std::memset(&record, 0, sizeof record);
    EXPECT_EQ(ReadAviHeadersFrom("early.avi", {fileReadAccessDenied, 0, 0}, {}), -1);
    EXPECT_STREQ(lastErrorText, "Error on opening");
    EXPECT_EQ(lastOpenError, fileReadAccessDenied);
    EXPECT_TRUE(IsZero(&record, sizeof record));
}

// The warning is independent of the result: a short file may be read with 0 or refused and warn in
// both cases.
struct WarningCase {
    const char* name;
    Bytes bytes;
    int result;
    bool warns;
};

TEST_F(AviReaderTest, fileShorterThanItsRiffSizeWarnsAndIsStillRead)
{
    const Bytes typical = typicalAvi();
    // A RIFF size leaves out the 8 bytes of the identifier and the size itself, so this is the
    // size that fits the file exactly.
    const auto riffSize = static_cast<std::uint32_t>(typical.size() - 8);
    const auto withRiffSize = [&](std::uint32_t size) {
        Bytes b = typical;
        const Bytes le = le32(size);
        // The size field takes bytes 4 to 7, right behind the RIFF identifier.
        std::copy(le.begin(), le.end(), b.begin() + 4);
        return b;
    };
    // The length is judged after the RIFF identifier and before the form type: the short WAVE file
    // warns and then fails with -4, while the short RIFX file fails without a warning. A zero size
    // in a file of 8 bytes is exact. For 0xFFFFFFFF, adding the 8 header bytes in 32 bits would
    // wrap to 7 and hide that the file is short.
    const WarningCase cases[] = {
        {"exact length", typical, 0, false},
        {"1000 bytes short", withRiffSize(riffSize + 1000), 0, true},
        {"one byte short", withRiffSize(riffSize + 1), 0, true},
        {"longer than its RIFF size", withRiffSize(riffSize - 100), 0, false},
        {"RIFF size 0xFFFFFFFF", withRiffSize(0xFFFFFFFF), 0, true},
        {"RIFF and 2 size bytes", cat({fourcc("RIFF"), le16(0)}), -4, true},
        {"RIFF and a zero size", cat({fourcc("RIFF"), le32(0)}), -4, false},
        {"short WAVE file", riffFileWithSize("WAVE", 500, {}), -4, true},
        {"short RIFX file", cat({fourcc("RIFX"), le32(500), fourcc("AVI ")}), -3, false},
        {"short file with no streams", riffFileWithSize("AVI ", 500, {}), -5, true},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        std::memset(&record, 0, sizeof record);
        EXPECT_EQ(Read(c.bytes), c.result);
        if (c.warns) {
            // An assertion rather than an expectation, because boxes[0] is read next.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].kind, MessageBoxKind::Plain);
            EXPECT_EQ(boxes[0].text, path + " is incomplete (too small)");
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
}

TEST_F(AviReaderTest, warningShowsAVeryLongPathWhole)
{
    // Two long names below the test's directory, within the system's path limit.
    const std::size_t room = static_cast<std::size_t>(maxPath) - dir.path().string().size() - 8;
    // The 8 characters taken off above cover two separators, ".avi" and the ending zero, with one
    // to spare. The cap of 200 keeps each name below the 255 that file systems commonly allow for
    // one.
    const std::size_t part = std::min<std::size_t>(200, room / 2);
    const std::string name = std::string(part, 'd') + "/" + std::string(part, 'e') + ".avi";
    EXPECT_EQ(Read(riffFileWithSize("AVI ", 100000, {hdrl({videoList()})}), name), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, path + " is incomplete (too small)");
}

TEST_F(AviReaderTest, onlyTheFirst12288BytesAreScanned)
{
    // A JUNK chunk puts the audio stream header where it is wanted; the
    // bytes before it are the RIFF and hdrl headers, the video list, the
    // JUNK header and the audio list's header.
    const std::size_t before = 24 + videoList().size() + 8 + 12;
    // Builds a file whose audio strh identifier starts at strhPos, which must not be less than
    // before.
    const auto audioHeaderAt = [&](std::size_t strhPos) {
        const Bytes b = avi({hdrl({videoList(), chunk("JUNK", repeat(0, strhPos - before)), audioList()}), moviList()});
        // Proves that the padding was worked out correctly; otherwise the checks at the window's
        // edge would test some other position.
        EXPECT_EQ(Bytes(b.begin() + static_cast<long>(strhPos), b.begin() + static_cast<long>(strhPos) + 4),
            fourcc("strh"));
        return b;
    };

    // The identifier starts at byte 12288, the first one outside the window, so the audio stream
    // is not seen at all.
    EXPECT_EQ(Read(audioHeaderAt(aviHeaderWindowSize)), 0);
    EXPECT_EQ(Summary(record), "vids-- a0 0 0 0");

    // The audio header straddles byte 12288: the 28 bytes of its data that
    // were read are kept, the rest stays zero.
    std::memset(&record, 0, sizeof record);
    // 8 bytes of chunk header and 28 of data fit before the edge. The rate takes data bytes 24 to
    // 27 and is the last field read whole; the length, at 32, is lost. The stream still counts as
    // audio, but its format tag stays 0.
    EXPECT_EQ(Read(audioHeaderAt(aviHeaderWindowSize - 8 - 28)), 0);
    EXPECT_EQ(Summary(record), "vidsauds- a1 0 0 0");
    EXPECT_EQ(record.streams[1].dwRate, 44100u);
    EXPECT_EQ(record.streams[1].dwLength, 0u);
}

// The shapes of file that a parser walking the RIFF lists, or assuming a
// well-formed file, would get wrong.
struct ShapeCase {
    const char* name;
    Bytes bytes;
    int result;
    const char* summary;
};

TEST(AviHeaderScan, readsEachShapeAsTheFileLaysItOut)
{
    const Bytes format19 = cat({waveFormatData({}), repeat(0, 1)}); // tag 85
    Bytes format16 = waveFormatData({});
    // Cuts off the last field, cbSize, which leaves the 16 bytes of a plain PCM format.
    format16.resize(16);
    WaveFormat extended;
    extended.formatTag = 0x0161;
    extended.cbSize = 12;
    const Bytes format30 = cat({waveFormatData(extended), repeat(0x33, 12)});
    const Bytes audioStrh = chunk("strh", strhData(audioHeader()));
    const Bytes videoStrh = chunk("strh", strhData(videoHeader()));
    // 8 bytes longer than the usual 56 bytes of stream header data.
    const Bytes strh64 = chunk("strh", cat({strhData(audioHeader()), repeat(0x44, 8)}));
    const Bytes strh4 = chunk("strh", fourcc("auds"));
    // Begins with 2 where a format would have its tag, so the summary tells whether this chunk was
    // taken for the format.
    const Bytes strd = chunk("strd", cat({le16(0x0002), repeat(0x22, 10)}));
    const Bytes pcmFormat = chunk("strf", waveFormatData({}));
    // A small stream header and a format with tag 49, hidden inside the data of another chunk.
    const Bytes junkHoldingStrh
        = chunk("JUNK", cat({fourcc("strh"), le32(4), fourcc("auds"), fourcc("strf"), le32(2), le16(0x0031)}));

    // Several rows fix results that a walk through the lists would not give. A strd behind a strh
    // is taken as the format, so the tag is 2 and the real strf is ignored. A strh directly behind
    // a format is missed, yet a movi there ends the scan. A size of 0xFFFFFFFF keeps the data that
    // is there but hides the streams after it. With three slots, a fourth stream is neither stored
    // nor counted: three audio streams behind a video stream give a2.
    const ShapeCase cases[] = {
        {"video only", avi({hdrl({videoList()}), moviList()}), 0, "vids-- a0 0 0 0"},
        {"odd format size, no pad byte", avi({hdrl({audioListWithFormat(format19), audioList(1)})}), 0,
            "audsauds- a2 85 1 0"},
        {"odd format size with a pad byte", avi({hdrl({audioListWithFormat(format19), repeat(0, 1), audioList(1)})}), 0,
            "audsauds- a2 85 1 0"},
        {"grid restarts after a 42-byte format", avi({hdrl({videoList(42), audioList()})}), 0, "vidsauds- a1 0 85 0"},
        {"strh right at the end of a format is not seen",
            avi({hdrl({videoStrh, chunk("strf", repeat(0, 40)), audioStrh, pcmFormat})}), 0, "vids-- a0 0 0 0"},
        {"movi right at the end of a format ends the scan",
            avi({videoStrh, chunk("strf", repeat(0, 40)), fourcc("movi"), fourcc("...."), audioList()}), 0,
            "vids-- a0 0 0 0"},
        {"movi list before the second stream", avi({hdrl({videoList()}), moviList(), hdrl({audioList()})}), 0,
            "vids-- a0 0 0 0"},
        {"strh inside a JUNK chunk counts", avi({junkHoldingStrh}), 0, "auds-- a1 49 0 0"},
        {"fourth stream passed over", avi({hdrl({videoList(), audioList(1), audioList(2), audioList(6)})}), 0,
            "vidsaudsauds a2 0 1 2"},
        {"format of 16 bytes", avi({hdrl({videoList(), audioListWithFormat(format16), audioList(6)})}), 0,
            "vidsaudsauds a2 0 85 6"},
        {"format of 30 bytes", avi({hdrl({audioListWithFormat(format30), audioList(6)})}), 0, "audsauds- a2 353 6 0"},
        {"strh of 64 bytes", avi({hdrl({list("strl", {strh64, pcmFormat}), audioList(6)})}), 0, "audsauds- a2 85 6 0"},
        {"strh of 4 bytes", avi({hdrl({list("strl", {strh4, pcmFormat}), audioList(6)})}), 0, "audsauds- a2 85 6 0"},
        {"strd standing in for strf", avi({hdrl({list("strl", {audioStrh, strd, pcmFormat})})}), 0, "auds-- a1 2 0 0"},
        {"strh size 0xFFFFFFFF", avi({chunkWithSize("strh", 0xFFFFFFFF, strhData(audioHeader())), audioList()}), 0,
            "auds-- a1 0 0 0"},
        {"strf size 0xFFFFFFFF", avi({audioStrh, chunkWithSize("strf", 0xFFFFFFFF, waveFormatData({})), audioList(6)}),
            0, "auds-- a1 85 0 0"},
        {"strf size cut off", avi({audioStrh, fourcc("strf"), le16(18)}), 0, "auds-- a1 0 0 0"},
        {"format data cut off", avi({audioStrh, chunkWithSize("strf", 18, le16(0x0055))}), 0, "auds-- a1 85 0 0"},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        AviInfo record{};
        // An exactly sized copy, so that a read past the end is caught by the sanitizer.
        const std::vector<std::uint8_t> window(c.bytes);
        const AviHeaderParse parse = ParseAviHeaderWindow(window, window.size(), record);
        EXPECT_EQ(parse.result, c.result);
        // Even the rows with cut-off chunks are wrapped by a RIFF header whose size fits the
        // bytes, so none of them counts as incomplete.
        EXPECT_FALSE(parse.incomplete);
        EXPECT_EQ(Summary(record), c.summary);
    }
}

// Layouts of other writers: whatever an odd-sized chunk before it does to
// the alignment, the second stream header is found.
TEST(AviHeaderScan, findsEachStreamHeaderWhetherOrNotTheWriterPaddedWhatCameBefore)
{
    const Bytes mpeg4Format = cat({bitmapInfoData(320, 240, "FMP4"), repeat(0x01, 47)}); // 87 bytes with its setup data
    const Bytes title = cat({fourcc("Main"), repeat(0, 1)});                             // 5 bytes with its zero
    const Bytes bitmap = bitmapInfoData(320, 240, "XVID");
    const Bytes video = videoList();
    const Bytes videoStrh = chunk("strh", strhData(videoHeader()));

    // The sizes move the next list by different remainders of four: 87 bytes and a pad byte make
    // 88 and leave none, a padded title makes 6 and leaves two, an unpadded one leaves one. The
    // audio stream must be found each time, with its format in the slot of its stream.
    const ShapeCase cases[] = {
        {"87-byte video format and its pad byte",
            avi({hdrl({streamList(videoHeader("FMP4"), mpeg4Format), audioList()}), moviList()}), 0,
            "vidsauds- a1 0 85 0"},
        {"5-byte stream title and its pad byte",
            avi({hdrl({streamList(videoHeader(), bitmap, {paddedChunk("strn", title)}), audioList()}), moviList()}), 0,
            "vidsauds- a1 0 85 0"},
        {"5-byte stream title, not padded",
            avi({hdrl({list("strl", {videoStrh, chunk("strf", bitmap), chunk("strn", title)}), audioList()}),
                moviList()}),
            0, "vidsauds- a1 0 85 0"},
        {"2-byte chunk before the header list",
            avi({chunk("JUNK", repeat(0, 2)), hdrl({video, audioList()}), moviList()}), 0, "vidsauds- a1 0 85 0"},
        {"1-byte chunk and its pad byte between the stream lists",
            avi({hdrl({video, paddedChunk("JUNK", repeat(0, 1)), audioList(), audioList(1)}), moviList()}), 0,
            "vidsaudsauds a2 0 85 1"},
        // Padding dense with an identifier's first letters, at an odd offset.
        {"3 KB of 's' and 'm' padding before the audio stream list",
            avi({hdrl({video, paddedChunk("JUNK", repeat('s', 3001)), paddedChunk("JUNK", repeat('m', 1999)),
                       audioList()}),
                moviList()}),
            0, "vidsauds- a1 0 85 0"},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        AviInfo record{};
        const std::vector<std::uint8_t> window(c.bytes);
        const AviHeaderParse parse = ParseAviHeaderWindow(window, window.size(), record);
        EXPECT_EQ(parse.result, c.result);
        EXPECT_EQ(Summary(record), c.summary);
    }
}

TEST(AviHeaderScan, moviOffTheGridEndsTheScanToo)
{
    // The stream list behind the movi list stands back on the grid.
    AviInfo record{};
    // Each 2-byte JUNK chunk takes 10 bytes, so the first puts movi two bytes off a multiple of
    // four and the second brings the next list back onto one. If the scan missed movi there, it
    // would go on to find the audio stream and the summary would show auds.
    const Bytes bytes = avi({hdrl({videoList()}), chunk("JUNK", repeat(0, 2)), moviList(), chunk("JUNK", repeat(0, 2)),
        hdrl({audioList()})});
    ASSERT_EQ(ParseAviHeaderWindow(bytes, bytes.size(), record).result, 0);
    EXPECT_EQ(Summary(record), "vids-- a0 0 0 0");
}

// When known is 0, width and height are expected to be 0 as well.
struct FormatFrameCase {
    const char* name;
    Bytes bytes;
    LONG known;
    LONG width;
    LONG height;
};

TEST(AviHeaderScan, keepsTheFrameSizeFromTheFormatOfAFirstVideoStream)
{
    const Bytes videoStrh = chunk("strh", strhData(videoHeader()));
    // A negative height marks a picture stored from the top down. The cast is there to pass it as
    // an unsigned value; the record must give it back as -120.
    const Bytes bitmap = bitmapInfoData(160, static_cast<std::uint32_t>(-120), "XVID");
    // The header's size, width and height take 4 bytes each, so 12 bytes are the least that hold
    // the height whole, and 11 lack its last byte.
    const Bytes first12(bitmap.begin(), bitmap.begin() + 12);
    const Bytes first11(bitmap.begin(), bitmap.begin() + 11);
    // What counts is the data present, not the size claimed: a strf that says 40 but has 11 bytes
    // gives no frame. A video stream behind an audio stream gives none either, since only the
    // first stream is considered.
    const FormatFrameCase cases[] = {
        {"bitmap header of a top-down picture", avi({hdrl({streamList(videoHeader(), bitmap), audioList()})}), 1, 160,
            -120},
        {"format of 12 bytes", avi({videoStrh, chunk("strf", first12)}), 1, 160, -120},
        {"format of 11 bytes", avi({videoStrh, paddedChunk("strf", first11)}), 0, 0, 0},
        {"format cut off by the end of the bytes read", avi({videoStrh, chunkWithSize("strf", 40, first11)}), 0, 0, 0},
        {"first stream is audio", avi({hdrl({audioList(), streamList(videoHeader(), bitmap)})}), 0, 0, 0},
    };
    for (const FormatFrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        AviInfo record{};
        const std::vector<std::uint8_t> window(c.bytes);
        ASSERT_EQ(ParseAviHeaderWindow(window, window.size(), record).result, 0);
        EXPECT_EQ(record.videoFormatFrame.known, c.known);
        EXPECT_EQ(record.videoFormatFrame.width, c.width);
        EXPECT_EQ(record.videoFormatFrame.height, c.height);
    }
}

TEST(AviHeaderScan, formatLongerThan18KeepsItsFirst18Bytes)
{
    WaveFormat w;
    w.formatTag = 0x0161;
    w.cbSize = 12;
    // 18 bytes of WAVEFORMATEX and 12 of extra data, 30 in all. Storing them all in slot 1 would
    // run on into slot 2.
    const Bytes format = cat({waveFormatData(w), repeat(0x33, 12)});
    AviInfo record{};
    const Bytes bytes = avi({hdrl({videoList(), audioListWithFormat(format)})});
    ASSERT_EQ(ParseAviHeaderWindow(bytes, bytes.size(), record).result, 0);
    EXPECT_EQ(std::memcmp(&record.waveFormats[1], format.data(), 18), 0);
    // cbSize still says 12, although the extra bytes it counts are not kept.
    EXPECT_EQ(record.waveFormats[1].cbSize, 12);
}

TEST(AviHeaderScan, shortFormatLeavesTheRestOfTheSlotZero)
{
    AviInfo record{};
    // These 10 bytes end in the middle of nAvgBytesPerSec. Its low half is read as 0xFFFF and its
    // high half stays zero, so the value is 65535; the fields behind it stay zero too.
    const Bytes bytes = avi({audioListWithFormat(cat({le16(0x0001), le16(2), le32(8000), le16(0xFFFF)}))});
    ASSERT_EQ(ParseAviHeaderWindow(bytes, bytes.size(), record).result, 0);
    EXPECT_EQ(record.waveFormats[0].nSamplesPerSec, 8000u);
    EXPECT_EQ(record.waveFormats[0].nAvgBytesPerSec, 0xFFFFu);
    EXPECT_EQ(record.waveFormats[0].nBlockAlign, 0);
    EXPECT_EQ(record.waveFormats[0].cbSize, 0);
}

} // namespace
