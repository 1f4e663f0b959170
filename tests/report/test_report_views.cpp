// kinotell-report on a system of two codec views (64-bit Windows: the
// codecs of 64-bit programs and those of 32-bit programs), run in this
// process with two scripted views: every field and line over both views,
// the views named where they differ, and a view that cannot answer said
// once, its answers unknown and the run failed.

#include "fake_codec_backend.h"
#include "report_capture.h"
#include "riff_builder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Of the three format tags, mp3 is scripted in the 32-bit view only, pcm in both views and adpcm
// in neither.
constexpr WORD mp3 = 0x0055;
constexpr WORD pcm = 0x0001;
constexpr WORD adpcm = 0x0002;

// Fixture with one file for each way the two views can relate: codecs in the 32-bit view only, in
// both, and in neither. Tests may still change the views before their first report.
class ReportOverViews : public testing::Test {
protected:
    void SetUp() override
    {
        fake.view64.compressors = {{mmioFOURCC('c', 'v', 'i', 'd'), "iccvid.dll"}};
        fake.view32.compressors = {{mmioFOURCC('D', 'I', 'V', '3'), "divxc32.dll"},
                                   {mmioFOURCC('c', 'v', 'i', 'd'), "iccvid.dll"}};
        fake.view64.drivers = {{"MS-PCM", 0x0A000000, {{pcm, "PCM"}}}};
        fake.view32.drivers = {{"MS-PCM", 0x0A000000, {{pcm, "PCM"}}}, {"Fraunhofer", 0x05000000, {{mp3, "MPEG Layer-3"}}}};
        // The leading letters fix the order of the files, which the tests rely on when they match
        // rows by position.
        dir.write("a 32-bit only.avi", VideoAudio("DIV3", mp3));
        dir.write("b both.avi", VideoAudio("cvid", pcm));
        dir.write("c neither.avi", VideoAudio("ZZZZ", adpcm));
    }

    std::string Dir() const { return dir.path().string() + "/"; }

    riff::TempDir dir;
    FakeCodecViews fake;
    // Declared after fake, so it is built once the views exist and is destroyed before they are.
    ScopedCodecBackend use{fake.views};
};

TEST_F(ReportOverViews, eachCodecIsInstalledOverBothViewsAndTheViewsThatHaveItAreNamed)
{
    const Captured json = Report({"--format", "json"}, Dir());
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.err, "");
    struct Expected {
        const char* file;
        const char* installed;
        const char* video;
        const char* audio;
    };
    // In the installed field "both" means the video and the audio codec, not the two views: the
    // first file reads "both" although only the 32-bit view has its codecs.
    const Expected rows[] = {
        {"a 32-bit only.avi", "both", "\"videoSupported\":1,\"videoViews\":[\"32-bit\"]",
         "\"audioSupported\":1,\"audioViews\":[\"32-bit\"]"},
        {"b both.avi", "both", "\"videoSupported\":1,\"videoViews\":[\"64-bit\",\"32-bit\"]",
         "\"audioSupported\":1,\"audioViews\":[\"64-bit\",\"32-bit\"]"},
        {"c neither.avi", "neither", "\"videoSupported\":0,\"videoViews\":[]", "\"audioSupported\":0,\"audioViews\":[]"},
    };
    std::istringstream lines(json.out);
    std::string line;
    // The first line holds only the array's opening bracket; after it each file takes one line.
    std::getline(lines, line);
    for (const Expected& row : rows) {
        SCOPED_TRACE(row.file);
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_NE(line.find(row.file), std::string::npos) << line;
        EXPECT_NE(line.find(std::string("\"installed\":\"") + row.installed + "\""), std::string::npos) << line;
        EXPECT_NE(line.find(row.video), std::string::npos) << line;
        EXPECT_NE(line.find(row.audio), std::string::npos) << line;
    }

    const Captured csv = Report({"--format", "csv"}, Dir());
    std::istringstream csvLines(csv.out);
    std::vector<std::string> ends;
    // The inner rfind gives the last comma and the outer one the comma before it, so what is kept
    // is the last two columns. Splitting at the line feed leaves the carriage return on each line.
    while (std::getline(csvLines, line))
        ends.push_back(line.substr(line.rfind(',', line.rfind(',') - 1)));
    // Two views share one field, separated by a space, so they add no comma and need no quotes.
    EXPECT_EQ(ends, (std::vector<std::string>{",video_views,audio_views\r", ",32-bit,32-bit\r",
                                              ",64-bit 32-bit,64-bit 32-bit\r", ",,\r"}));

    const Captured table = Report({"-v"}, Dir());
    EXPECT_EQ(table.status, 0);
    EXPECT_NE(table.out.find("    Video : format DIV3 (DivX ;-) MPEG-4 (Low-Motion), supported by 32-bit programs only), "),
              std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("(MPEG Layer-3, supported by 32-bit programs only)"), std::string::npos) << table.out;
    // Both views, or neither: the lines read as on a system of one view.
    EXPECT_NE(table.out.find("    Video : format cvid (Radius Cinepak, supported), "), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("    Video : format ZZZZ (Unknown, unsupported), "), std::string::npos) << table.out;
}

TEST_F(ReportOverViews, aViewThatCannotAnswerIsSaidOnceItsAnswersReadUnknownAndTheRunFails)
{
    // The 32-bit view loses its codecs as well as getting a load error, so DIV3 and the MP3 tag
    // are now found in neither view.
    fake.view32.compressors.clear();
    fake.view32.drivers.clear();
    fake.view32.loadError = "the companion crashed";

    const Captured json = Report({"--format", "json"}, Dir());
    EXPECT_EQ(json.status, 1);
    // The whole error output is compared, so a message repeated for each of the three files would
    // fail here.
    EXPECT_EQ(json.err, "kinotell-report: cannot ask the codecs of 32-bit programs, what they have installed is "
                        "unknown: the companion crashed\n");
    std::istringstream lines(json.out);
    std::string line;
    std::getline(lines, line);
    std::vector<std::string> rows;
    while (std::getline(lines, line) && line != "]")
        rows.push_back(line);
    // The checks below index up to rows[2], so a wrong count must end the test here.
    ASSERT_EQ(rows.size(), 3u);
    // The 64-bit view still answers: what it has is installed.
    EXPECT_NE(rows[1].find("\"installed\":\"both\""), std::string::npos) << rows[1];
    // One view that has the codec is enough for a 1; the failed view is simply absent from the
    // list.
    EXPECT_NE(rows[1].find("\"videoSupported\":1,\"videoViews\":[\"64-bit\"]"), std::string::npos) << rows[1];
    // What it has not is not known to be missing.
    for (const std::size_t i : {0u, 2u}) {
        // The third file's codecs read 0 and "neither" when both views answer; with one view
        // silent the same absence becomes null and "unknown".
        EXPECT_NE(rows[i].find("\"installed\":\"unknown\""), std::string::npos) << rows[i];
        EXPECT_NE(rows[i].find("\"videoSupported\":null,\"videoViews\":[]"), std::string::npos) << rows[i];
        EXPECT_NE(rows[i].find("\"audioSupported\":null,\"audioViews\":[]"), std::string::npos) << rows[i];
    }

    const Captured table = Report({"-v"}, Dir());
    EXPECT_EQ(table.status, 1);
    // The word "only" is missing here on purpose of the wording: with the 32-bit view unknown, the
    // line can't claim that 64-bit programs alone have the codec.
    EXPECT_NE(table.out.find("(Radius Cinepak, supported by 64-bit programs, unknown for 32-bit programs)"),
              std::string::npos)
        << table.out;
    // The details line gives the two views separately: "unsupported" is the answer of the 64-bit
    // view, and the 32-bit one stays unknown.
    EXPECT_NE(table.out.find("(DivX ;-) MPEG-4 (Low-Motion), unsupported, unknown for 32-bit programs)"),
              std::string::npos)
        << table.out;
}

} // namespace
