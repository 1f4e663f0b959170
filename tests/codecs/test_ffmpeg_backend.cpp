/*
 * Puts the video, audio and version-information queries of the codec layer to a real
 * FfmpegCodecBackend. The fixture holds one backend and installs it through ScopedCodecBackend, so
 * free functions such as ICInfo, acmFormatTagDetailsA and GetFileVersionInfoA are answered by it
 * for the length of a test. The name ICInfo gives as driver is a decoder name, and the version
 * queries take that same name as a file in the backend's SystemDirectory. The inventory test at
 * the end does without the fixture and checks the rows ListVideoCodecs builds from such a backend.
 */
#include "codec_backend.h"
#include "codec_rows.h"
#include "ffmpeg_codec_backend.h"
#include "version_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

class FfmpegBackend : public ::testing::Test {
protected:
    // std::size gives the capacity of the wide array in elements, not in bytes and not the length
    // of the text.
    static std::string Driver(const ICINFO& icinfo) { return WideToAnsi(icinfo.szDriver, std::size(icinfo.szDriver)); }

    // Clears the whole record before each query, so a test can pass the same one again without
    // leftovers from the last answer. The null driver handle asks without opening a driver first.
    static MMRESULT TagDetails(DWORD tag, ACMFORMATTAGDETAILSA& details)
    {
        details = ACMFORMATTAGDETAILSA{};
        details.cbStruct = sizeof details;
        details.dwFormatTag = tag;
        return acmFormatTagDetailsA(nullptr, &details, ACM_FORMATTAGDETAILSF_FORMATTAG);
    }

    // The format comes by value because pwfx needs a writable object to point at. That copy ends
    // with the call, so callers may read szFormat afterwards but must not follow details.pwfx.
    static MMRESULT FormatDetails(WAVEFORMATEX format, ACMFORMATDETAILSA& details)
    {
        details = ACMFORMATDETAILSA{};
        details.cbStruct = sizeof details;
        details.dwFormatTag = format.wFormatTag;
        details.pwfx = &format;
        details.cbwfx = sizeof format;
        return acmFormatDetailsA(nullptr, &details, ACM_FORMATDETAILSF_FORMAT);
    }

    // Must stay declared before the scope object, which refers to it: members are destroyed in
    // reverse order, so the scope ends while the backend still exists.
    FfmpegCodecBackend backend;
    ScopedCodecBackend use{backend};
};

TEST_F(FfmpegBackend, eachCodeIsInstalledWithTheDecoderThatPlaysItAsDriver)
{
    const struct {
        FOURCC code;
        const char* decoder;
    } cases[] = {
        {mmioFOURCC('X', 'V', 'I', 'D'), "mpeg4"},
        {mmioFOURCC('x', 'v', 'i', 'd'), "mpeg4"},
        {mmioFOURCC('M', 'J', 'P', 'G'), "mjpeg"},
        {mmioFOURCC('c', 'v', 'i', 'd'), "cinepak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.decoder);
        ICINFO icinfo{};
        ASSERT_NE(ICInfo(ICTYPE_VIDEO, c.code, &icinfo), 0);
        EXPECT_EQ(Driver(icinfo), c.decoder);
    }
}

// The version information of a decoder: the same block, keys and queries as
// for a driver file, under the key of its translation entry.
TEST_F(FfmpegBackend, decodersHaveVersionInformationFromTheLibrary)
{
    const std::string path = backend.SystemDirectory() + "/mpeg4";
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<unsigned char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));
    // The value returned points into block, so block has to outlive the query. A missing key gives
    // "(none)", which makes the comparison fail with a readable text instead of reading a null
    // pointer.
    const auto query = [&](const char* name) -> std::string {
        void* value = nullptr;
        UINT length = 0;
        return VerQueryValueA(block.data(), name, &value, &length) ? static_cast<const char*>(value) : "(none)";
    };
    void* translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &translation, &length));
    ASSERT_EQ(length, 4u);
    // The entry is two little-endian 16-bit words, language and then code page. Bytes 09 04 B0 04
    // give 0x09 | 0x04 << 8 = 0x0409 and 0xB0 | 0x04 << 8 = 0x04B0, which together spell the key
    // 040904B0 used below.
    const auto* pair = static_cast<const unsigned char*>(translation);
    EXPECT_EQ(pair[0] | pair[1] << 8, 0x0409);
    EXPECT_EQ(pair[2] | pair[3] << 8, 0x04B0);
    EXPECT_NE(query("\\StringFileInfo\\040904B0\\FileDescription").find("MPEG-4"), std::string::npos);
    // regex_match has to cover the whole string, so two numbers alone or a suffix after the third
    // would fail.
    EXPECT_TRUE(std::regex_match(query("\\StringFileInfo\\040904B0\\FileVersion"), std::regex(R"(\d+\.\d+\.\d+)")));
    EXPECT_EQ(query("\\StringFileInfo\\040904B0\\CompanyName"), "FFmpeg");

    // Only decoder names inside the directory; anything else is a file.
    for (const std::string& other : {backend.SystemDirectory() + "/no-such-decoder", backend.SystemDirectory() + "/mp3",
                                    std::string("/elsewhere/mpeg4"), std::string("mpeg4")})
        EXPECT_EQ(GetFileVersionInfoSizeA(other.c_str(), nullptr), 0u) << other;
}

TEST_F(FfmpegBackend, madeUpCodeAndOtherTypesAreNotInstalled)
{
    ICINFO icinfo{};
    EXPECT_EQ(ICInfo(ICTYPE_VIDEO, mmioFOURCC('Q', 'Z', '7', 'J'), &icinfo), 0);
    // The code is one that is installed for video, so only the type can be the reason for the
    // refusal.
    EXPECT_EQ(ICInfo(mmioFOURCC('a', 'u', 'd', 'c'), mmioFOURCC('X', 'V', 'I', 'D'), &icinfo), 0);
}

TEST_F(FfmpegBackend, enumerationListsEachCodeOnceAndEveryListedCodeIsInstalled)
{
    std::set<FOURCC> seen;
    DWORD index = 0;
    ICINFO icinfo{};
    // The second argument is a position here, not a code. The walk ends at the first position for
    // which ICInfo returns 0.
    for (; ICInfo(ICTYPE_VIDEO, index, &icinfo) != 0; ++index) {
        EXPECT_TRUE(seen.insert(icinfo.fccHandler).second) << "listed twice at index " << index;
        // A record of its own, so that icinfo still holds the enumerated entry for the name check
        // below.
        ICINFO byCode{};
        EXPECT_NE(ICInfo(ICTYPE_VIDEO, icinfo.fccHandler, &byCode), 0);
        // The analysis keeps 32 characters of a driver's name.
        EXPECT_LE(Driver(icinfo).size(), 32u) << Driver(icinfo);
        // Stops the test if the enumeration never reports an end, which would otherwise loop
        // forever.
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
    // This tag has to be known first: only then does the refusal of 0x0041 show that the case is
    // not folded.
    ASSERT_EQ(TagDetails(0x0061, details), MMSYSERR_NOERROR);
    EXPECT_NE(TagDetails(0x0041, details), MMSYSERR_NOERROR);
    // Wider than a 16-bit format tag. Cut to 16 bits it would be looked up as 0x2345.
    EXPECT_NE(TagDetails(0x12345, details), MMSYSERR_NOERROR);
    EXPECT_NE(TagDetails(0xFFFE, details), MMSYSERR_NOERROR); // extensible: the codec is in its GUID
}

// What ListTags collects during one enumeration. With more than one driver, details would hold the
// last one and tags those of all, so the count of drivers is checked as well.
struct DriverWalk {
    int drivers = 0;
    ACMDRIVERDETAILSA details{};
    std::vector<DWORD> tags;
};
// ListTags ignores its instance argument and finds its result here. It is set only around the
// acmDriverEnum call and must not be null while that runs.
DriverWalk* walk = nullptr;

// Uses EXPECT throughout because the fatal ASSERT macros need a function returning void. The
// return value 1 asks for the enumeration to go on.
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
        // A failure ends the list early. The tags are then fewer than cFormatTags, which the test
        // notices when it compares the two.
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
    ASSERT_EQ(result.tags.size(), result.details.cFormatTags);
    // Strictly less covers order and duplicates in one check. Starting at 1 keeps i - 1 valid,
    // also for an empty list.
    for (std::size_t i = 1; i < result.tags.size(); ++i)
        EXPECT_LT(result.tags[i - 1], result.tags[i]);
    EXPECT_TRUE(std::find(result.tags.begin(), result.tags.end(), 0x0001u) != result.tags.end());
    EXPECT_TRUE(std::find(result.tags.begin(), result.tags.end(), 0x0041u) == result.tags.end());
}

TEST_F(FfmpegBackend, describesFormatsItDecodesAndRefusesOthers)
{
    ACMFORMATDETAILSA details;
    // The fields are tag, channels, sample rate, bytes per second, block size, bits per sample and
    // extra size. Two channels of 16 bits make blocks of 4 bytes, and 44100 * 4 = 176400 bytes per
    // second.
    ASSERT_EQ(FormatDetails({1, 2, 44100, 176400, 4, 16, 0}, details), MMSYSERR_NOERROR);
    EXPECT_STREQ(details.szFormat, "44100 Hz, 16 bit, stereo");
    // The rate is given in bytes: 8000 * 8 = 64000 bits per second, shown as 64 kbit/s. A width of
    // 0 bits is accepted here, unlike for PCM below.
    ASSERT_EQ(FormatDetails({0x0055, 1, 22050, 8000, 1, 0, 0}, details), MMSYSERR_NOERROR);
    EXPECT_STREQ(details.szFormat, "22050 Hz, mono, 64 kbit/s");

    EXPECT_NE(FormatDetails({0x0041, 2, 44100, 16000, 1, 0, 0}, details), MMSYSERR_NOERROR); // unknown tag
    // This and the next format differ from the accepted PCM format in a single field, so that
    // field is what causes the refusal.
    EXPECT_NE(FormatDetails({1, 2, 44100, 176400, 4, 0, 0}, details), MMSYSERR_NOERROR);      // PCM without a width
    EXPECT_NE(FormatDetails({1, 0, 44100, 176400, 4, 16, 0}, details), MMSYSERR_NOERROR);     // no channel
    EXPECT_NE(FormatDetails({0x0055, 2, 0, 16000, 1, 0, 0}, details), MMSYSERR_NOERROR);      // no sample rate
}

TEST_F(FfmpegBackend, recordsTooSmallForTheirTypeAreRefused)
{
    ACMFORMATTAGDETAILSA tag{};
    // One byte short, with a tag that is otherwise known, so the size alone decides.
    tag.cbStruct = sizeof tag - 1;
    tag.dwFormatTag = 0x0055;
    EXPECT_EQ(acmFormatTagDetailsA(nullptr, &tag, ACM_FORMATTAGDETAILSF_FORMATTAG), MMSYSERR_INVALPARAM);

    WAVEFORMATEX format{1, 2, 44100, 176400, 4, 16, 0};
    ACMFORMATDETAILSA details{};
    details.cbStruct = sizeof details;
    details.dwFormatTag = 1;
    details.pwfx = &format;
    // The fields up to the bits per sample take 16 bytes, so 15 cuts into the last of them.
    details.cbwfx = 15;
    EXPECT_EQ(acmFormatDetailsA(nullptr, &details, ACM_FORMATDETAILSF_FORMAT), MMSYSERR_INVALPARAM);
}

// On Linux every listed code has a decoder as driver, and each decoder has
// version information: no row falls back to the table name or the maker text.
TEST(Inventory, realBackendNamesTheDecoderOfEveryCode)
{
    FfmpegCodecBackend backend;
    ScopedCodecBackend use(backend);
    const std::vector<CodecRow> rows = ListVideoCodecs(std::strcmp);
    ASSERT_GT(rows.size(), 256u);
    const std::regex version(R"(\d+\.\d+\.\d+)");
    std::map<std::string, CodecRow> byId;
    for (const CodecRow& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_TRUE(std::regex_match(row.version, version)) << row.version;
        EXPECT_TRUE(row.company.starts_with("FFmpeg (")) << row.company;
        EXPECT_EQ(row.company.find("No Version Info available"), std::string::npos);
        // emplace keeps the first row of an id and ignores later ones.
        byId.emplace(row.id, row);
    }
    const struct {
        const char* id;
        const char* nameHolds;
        const char* company;
    } cases[] = {
        {"XVID", "MPEG-4", "FFmpeg (mpeg4)"},
        {"MJPG", "JPEG", "FFmpeg (mjpeg)"},
        {"cvid", "Cinepak", "FFmpeg (cinepak)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Has to stop the test for a missing id, because operator[] below would insert an empty
        // row for it.
        ASSERT_TRUE(byId.count(c.id));
        EXPECT_NE(byId[c.id].name.find(c.nameHolds), std::string::npos) << byId[c.id].name;
        EXPECT_EQ(byId[c.id].company, c.company);
    }
}

} // namespace
