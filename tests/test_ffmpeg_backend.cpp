/*
 * Puts FFmpeg's libraries behind the VFW and ACM style query functions and checks what these
 * answer for known, made-up and malformed questions. The fixture installs a backend for the length
 * of each test, so a call such as ICInfo or acmFormatTagDetailsA reaches it without being handed
 * it. Video codecs are walked by index until the query returns 0. Audio tags are walked through a
 * driver callback, which leaves its findings in a record that a file-level pointer names; that
 * pointer has to be set before the enumeration starts.
 */
#include "codec_backend.h"
#include "ffmpeg_codec_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// Googletest builds a new fixture object for each test, so tables or state that one test causes
// the backend to build don't carry over to the next.
class FfmpegBackend : public ::testing::Test {
protected:
    static std::string Driver(const ICINFO& icinfo) { return WideToAnsi(icinfo.szDriver, std::size(icinfo.szDriver)); }

    // Asks by tag with no driver opened. The record is cleared first, so after a refused query the
    // caller can't mistake an earlier answer for this one.
    static MMRESULT TagDetails(DWORD tag, ACMFORMATTAGDETAILSA& details)
    {
        details = ACMFORMATTAGDETAILSA{};
        details.cbStruct = sizeof details;
        details.dwFormatTag = tag;
        return acmFormatTagDetailsA(nullptr, &details, ACM_FORMATTAGDETAILSF_FORMATTAG);
    }

    // The format is taken by value so that callers can pass a braced list. pwfx therefore points
    // at this function's parameter and must not be followed after the return; only the other
    // members, such as szFormat, stay usable.
    static MMRESULT FormatDetails(WAVEFORMATEX format, ACMFORMATDETAILSA& details)
    {
        details = ACMFORMATDETAILSA{};
        details.cbStruct = sizeof details;
        details.dwFormatTag = format.wFormatTag;
        details.pwfx = &format;
        details.cbwfx = sizeof format;
        return acmFormatDetailsA(nullptr, &details, ACM_FORMATDETAILSF_FORMAT);
    }

    // Must stay declared before the scope object below: members are destroyed in reverse order, so
    // the scope ends while the backend still exists.
    FfmpegCodecBackend backend;
    ScopedCodecBackend use{backend};
};

TEST_F(FfmpegBackend, xvidInEitherCaseIsInstalledAndNamedByTheLibraryFile)
{
    // regex_match needs the whole string to fit, so a directory in front or a second number, as in
    // libavcodec.so.1.2, would fail.
    const std::regex libavcodec(R"(libavcodec\.so\.[0-9]+)");
    for (FOURCC code : {mmioFOURCC('X', 'V', 'I', 'D'), mmioFOURCC('x', 'v', 'i', 'd')}) {
        ICINFO icinfo{};
        ASSERT_NE(ICInfo(ICTYPE_VIDEO, code, &icinfo), 0);
        EXPECT_TRUE(std::regex_match(Driver(icinfo), libavcodec)) << Driver(icinfo);
    }
    ICINFO icinfo{};
    ICInfo(ICTYPE_VIDEO, mmioFOURCC('X', 'V', 'I', 'D'), &icinfo);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(backend.SystemDirectory()) / Driver(icinfo)));
}

TEST_F(FfmpegBackend, madeUpCodeAndOtherTypesAreNotInstalled)
{
    ICINFO icinfo{};
    EXPECT_EQ(ICInfo(ICTYPE_VIDEO, mmioFOURCC('Q', 'Z', '7', 'J'), &icinfo), 0);
    // A known handler code under another type has to be refused too, so the type takes part in the
    // answer.
    EXPECT_EQ(ICInfo(mmioFOURCC('a', 'u', 'd', 'c'), mmioFOURCC('X', 'V', 'I', 'D'), &icinfo), 0);
}

TEST_F(FfmpegBackend, enumerationListsEachCodeOnceAndEveryListedCodeIsInstalled)
{
    std::set<FOURCC> seen;
    // The handler argument doubles as a position here: small numbers count through the list, and 0
    // as the result marks its end.
    DWORD index = 0;
    ICINFO icinfo{};
    for (; ICInfo(ICTYPE_VIDEO, index, &icinfo) != 0; ++index) {
        // insert reports false in second when the code is already in the set, which is how a
        // duplicate shows.
        EXPECT_TRUE(seen.insert(icinfo.fccHandler).second) << "listed twice at index " << index;
        ICINFO byCode{};
        EXPECT_NE(ICInfo(ICTYPE_VIDEO, icinfo.fccHandler, &byCode), 0);
        // Bounds the walk, so that a backend that never answers 0 fails the test instead of
        // looping on.
        ASSERT_LT(index, 100000u);
    }
    // Codes from the start, the middle and the end of FFmpeg's table, which
    // holds more than 256 of them.
    for (FOURCC code : {mmioFOURCC('H', '2', '6', '4'), mmioFOURCC('X', 'V', 'I', 'D'), mmioFOURCC('M', 'J', 'P', 'G'),
                        mmioFOURCC('V', 'P', '8', '0'), mmioFOURCC('F', 'F', 'V', '1')})
        EXPECT_TRUE(seen.count(code)) << std::string(reinterpret_cast<const char*>(&code), 4);
    EXPECT_GT(seen.size(), 256u);
}

TEST_F(FfmpegBackend, mp3TagIsKnownWithTheDecoderName)
{
    ACMFORMATTAGDETAILSA details;
    ASSERT_EQ(TagDetails(0x0055, details), MMSYSERR_NOERROR);
    EXPECT_EQ(details.dwFormatTag, 0x0055u);
    EXPECT_NE(std::string(details.szFormatTag).find("MP3"), std::string::npos) << details.szFormatTag;
}

// FFmpeg's own lookup upper-cases tags, so 0x0041 ('A') would come back as
// the codec of 0x0061 ('a'). Only the tag the table holds counts.
TEST_F(FfmpegBackend, tagIsNotKnownThroughCaseFolding)
{
    ACMFORMATTAGDETAILSA details;
    // Proves first that 0x0061 is known; without it the refusal of 0x0041 would pass on a library
    // that simply lacks the codec.
    ASSERT_EQ(TagDetails(0x0061, details), MMSYSERR_NOERROR);
    EXPECT_NE(TagDetails(0x0041, details), MMSYSERR_NOERROR);
    // Wider than the 16 bits of a wave format tag; a lookup that cut it down would ask for 0x2345
    // instead.
    EXPECT_NE(TagDetails(0x12345, details), MMSYSERR_NOERROR);
    EXPECT_NE(TagDetails(0xFFFE, details), MMSYSERR_NOERROR); // extensible: the codec is in its GUID
}

// What one enumeration collects. details is overwritten by each driver, so it describes the last
// one visited, while tags grows across them.
struct DriverWalk {
    int drivers = 0;
    ACMDRIVERDETAILSA details{};
    std::vector<DWORD> tags;
};
// Where ListTags writes. It is null outside an enumeration, and the callback dereferences it
// unchecked.
DriverWalk* walk = nullptr;

// Opens the driver, reads its tags by index and closes it again. Returning nonzero asks the
// enumeration to go on, so a second driver would be counted as well.
BOOL ListTags(HACMDRIVERID hadid, DWORD_PTR, DWORD)
{
    ++walk->drivers;
    walk->details.cbStruct = sizeof walk->details;
    EXPECT_EQ(acmDriverDetailsA(hadid, &walk->details, 0), MMSYSERR_NOERROR);
    HACMDRIVER driver = nullptr;
    EXPECT_EQ(acmDriverOpen(&driver, hadid, 0), MMSYSERR_NOERROR);
    for (DWORD i = 0; i < walk->details.cFormatTags; ++i) {
        ACMFORMATTAGDETAILSA tag{};
        tag.cbStruct = sizeof tag;
        tag.dwFormatTagIndex = i;
        if (acmFormatTagDetailsA(driver, &tag, ACM_FORMATTAGDETAILSF_INDEX) != MMSYSERR_NOERROR)
            break;
        walk->tags.push_back(tag.dwFormatTag);
    }
    EXPECT_EQ(acmDriverClose(driver, 0), MMSYSERR_NOERROR);
    return 1;
}

TEST_F(FfmpegBackend, oneDriverListsEachDecodableTagOnceInAscendingOrder)
{
    DriverWalk result;
    walk = &result;
    EXPECT_EQ(acmDriverEnum(ListTags, 0, 0), MMSYSERR_NOERROR);
    walk = nullptr;

    EXPECT_EQ(result.drivers, 1);
    EXPECT_STREQ(result.details.szShortName, "FFmpeg");
    EXPECT_GE(result.details.vdwDriver >> 24, 58u); // libavcodec's major version
    // ListTags stops at the first index that fails, so equal sizes mean that each announced index
    // was answered.
    ASSERT_EQ(result.tags.size(), result.details.cFormatTags);
    // Strictly smaller neighbours prove both the ascending order and the absence of duplicates.
    for (std::size_t i = 1; i < result.tags.size(); ++i)
        EXPECT_LT(result.tags[i - 1], result.tags[i]);
    EXPECT_TRUE(std::find(result.tags.begin(), result.tags.end(), 0x0001u) != result.tags.end());
    EXPECT_TRUE(std::find(result.tags.begin(), result.tags.end(), 0x0041u) == result.tags.end());
}

TEST_F(FfmpegBackend, describesFormatsItDecodesAndRefusesOthers)
{
    ACMFORMATDETAILSA details;
    // The members are tag, channels, samples per second, bytes per second, block size, bits and
    // extra size: 44100 samples of 4 bytes make 176400.
    ASSERT_EQ(FormatDetails({1, 2, 44100, 176400, 4, 16, 0}, details), MMSYSERR_NOERROR);
    EXPECT_STREQ(details.szFormat, "44100 Hz, 16 bit, stereo");
    // The rate in the text comes from the bytes per second: 8000 * 8 = 64000 bits, shown as 64
    // kbit/s.
    ASSERT_EQ(FormatDetails({0x0055, 1, 22050, 8000, 1, 0, 0}, details), MMSYSERR_NOERROR);
    EXPECT_STREQ(details.szFormat, "22050 Hz, mono, 64 kbit/s");

    EXPECT_NE(FormatDetails({0x0041, 2, 44100, 16000, 1, 0, 0}, details), MMSYSERR_NOERROR); // unknown tag
    EXPECT_NE(FormatDetails({1, 2, 44100, 176400, 4, 0, 0}, details), MMSYSERR_NOERROR);      // PCM without a width
    EXPECT_NE(FormatDetails({1, 0, 44100, 176400, 4, 16, 0}, details), MMSYSERR_NOERROR);     // no channel
    EXPECT_NE(FormatDetails({0x0055, 2, 0, 16000, 1, 0, 0}, details), MMSYSERR_NOERROR);      // no sample rate
}

TEST_F(FfmpegBackend, recordsTooSmallForTheirTypeAreRefused)
{
    ACMFORMATTAGDETAILSA tag{};
    tag.cbStruct = sizeof tag - 1;
    tag.dwFormatTag = 0x0055;
    EXPECT_EQ(acmFormatTagDetailsA(nullptr, &tag, ACM_FORMATTAGDETAILSF_FORMATTAG), MMSYSERR_INVALPARAM);

    WAVEFORMATEX format{1, 2, 44100, 176400, 4, 16, 0};
    ACMFORMATDETAILSA details{};
    details.cbStruct = sizeof details;
    details.dwFormatTag = 1;
    details.pwfx = &format;
    // One byte less than the 16 of a PCMWAVEFORMAT, though the buffer behind pwfx is large enough:
    // the stated size decides.
    details.cbwfx = 15;
    EXPECT_EQ(acmFormatDetailsA(nullptr, &details, ACM_FORMATDETAILSF_FORMAT), MMSYSERR_INVALPARAM);
}

} // namespace
