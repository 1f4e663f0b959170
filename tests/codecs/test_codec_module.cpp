#include "codec_module.h"
#include "ffmpeg_codec_backend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

namespace {

struct VideoAnswer {
    BOOL installed;
    std::string name;
    std::string driver;
};

VideoAnswer AskVideo(CodecBackend& backend, FOURCC code)
{
    ICINFO icinfo{};
    const BOOL installed = backend.ICInfo(ICTYPE_VIDEO, code, &icinfo);
    return {installed, WideToAnsi(icinfo.szName, std::size(icinfo.szName)),
            WideToAnsi(icinfo.szDriver, std::size(icinfo.szDriver))};
}

std::string AskAudioTag(CodecBackend& backend, DWORD tag)
{
    ACMFORMATTAGDETAILSA details{};
    details.cbStruct = sizeof details;
    details.dwFormatTag = tag;
    if (backend.acmFormatTagDetailsA(nullptr, &details, ACM_FORMATTAGDETAILSF_FORMATTAG) != MMSYSERR_NOERROR)
        return "(not installed)";
    return std::string(details.szFormatTag, strnlen(details.szFormatTag, sizeof details.szFormatTag));
}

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
    EXPECT_EQ(loaded.LoadError(), "");
}

TEST(CodecModule, aQuestionAskedWhileItLoadsInTheBackgroundWaitsForIt)
{
    LoadedCodecBackend loaded;
    loaded.StartLoading();
    EXPECT_NE(AskVideo(loaded, mmioFOURCC('X', 'V', 'I', 'D')).installed, 0);
    loaded.StartLoading(); // once loaded, nothing more happens

    LoadedCodecBackend askedFirst;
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
    EXPECT_NE(missing.LoadError().find("/nonexistent/libkinotell_ffmpeg.so"), std::string::npos);
}

} // namespace
