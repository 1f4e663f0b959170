// The views of 64-bit Windows' codec managers: this process's own (Video
// for Windows, Media Foundation, DirectShow) on a system that runs no 32-bit
// programs; and a fourth made for each session from the companion, where it
// does. The companion here is not there (or
// not built): its view cannot answer, its answers read unknown, and the
// 64-bit view answers as it does alone.

#include "avi_info.h"
#include "codec_answer_cache.h"
#include "companion_codec_backend.h"
#include "details_text.h"
#include "riff_builder.h"
#include "stream_analysis.h"
#include "system_codec_backend.h"
#include "windows_codec_views.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* absentCompanion = "C:\\no such folder\\kinotell-codecs32.exe";

std::vector<std::string> Names(const CodecBackend& backend)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < backend.ViewCount(); ++i)
        names.push_back(backend.ViewName(i).name + "/" + backend.ViewName(i).programs);
    return names;
}

const std::vector<std::string> views64 = {"VfW 64-bit/64-bit Video for Windows players",
                                          "MF 64-bit/64-bit Media Foundation players",
                                          "DS 64-bit/64-bit DirectShow players"};

TEST(WindowsCodecViews, aSystemThatRunsNo32BitProgramsHasTheViewsOf64BitPrograms)
{
    const std::unique_ptr<CodecViewsBackend> views = MakeWindowsCodecViews(false, absentCompanion);
    EXPECT_EQ(Names(*views), views64);
    EXPECT_EQ(views->ViewLoadError(0), "");
    ICINFO info{};
    EXPECT_EQ(views->ICInfo(ICTYPE_VIDEO, mmioFOURCC('c', 'v', 'i', 'd'), &info), 1);

    const std::unique_ptr<CodecBackend> system = MakeSystemCodecBackend();
    EXPECT_EQ(system->ViewCount(), SystemRuns32BitPrograms() ? 4u : 3u);
}

TEST(WindowsCodecViews, theViewOf32BitProgramsThatCannotAnswerReadsUnknownAndLeavesThe64BitViewAlone)
{
    const std::unique_ptr<CodecViewsBackend> views = MakeWindowsCodecViews(true, absentCompanion);
    std::vector<std::string> names = views64;
    names.push_back("VfW 32-bit/32-bit Video for Windows players");
    EXPECT_EQ(Names(*views), names);
    ScopedCodecBackend use(*views);
    const ScopedCodecAnswers answers;

    AviInfo info{};
    currentInfo = &info;
    const riff::Bytes file = riff::typicalAvi("cvid", 0x0001);
    const FileStart start{fileReadOk, file.size(), file.size()};
    ASSERT_EQ(AnalyseAviFileFrom("clip.avi", start, file), 0);
    currentInfo = nullptr;

    EXPECT_EQ(views->ViewLoadError(0), "");
    EXPECT_NE(views->ViewLoadError(3), "");
    EXPECT_EQ(info.videoSupported, 1);
    EXPECT_EQ(info.videoViews, 0b0101u); // Video for Windows, and DirectShow through it
    EXPECT_EQ(info.videoViewsUnknown, 0b1000u);
    const std::vector<std::string> programs = CodecViewPrograms();
    EXPECT_NE(VideoDetailsLine(info, programs).value().find(", supported by 64-bit Video for Windows and DirectShow players, "
                                                        "unknown for 32-bit Video for Windows players)"),
              std::string::npos)
        << VideoDetailsLine(info, programs).value();
    EXPECT_EQ(CodecViewsOfCompressor(mmioFOURCC('Z', 'Z', 'Z', 'Z')), (CodecViewSet{.unknown = 0b1000}));
}

} // namespace
