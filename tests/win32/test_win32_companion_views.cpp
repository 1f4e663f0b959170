// The programs' two views end to end, under Wine: this process's managers
// and the companion's inventory, put together as the programs put them
// (MakeWindowsCodecViews). The companion is a 64-bit stand-in that prints
// the inventory of Wine's managers, collected by the companion's own code,
// with a compressor KT32 and an audio tag 0x4B32 that only 32-bit programs
// have: the real companion is a 32-bit program, which a kernel without
// IA-32 emulation cannot run. Then the report and the codec rows over those
// views, and every way the companion fails, said once, its answers unknown.

#include "avi_info.h"
#include "codec_answer_cache.h"
#include "codec_rows.h"
#include "details_text.h"
#include "inventory_report.h"
#include "report_options.h"
#include "report_run.h"
#include "riff_builder.h"
#include "stream_analysis.h"
#include "windows_codec_views.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr WORD kt32Tag = 0x4B32;

std::string TestsFolder()
{
    return std::filesystem::current_path().string();
}

// The stand-in copied into dir under `name`, which tells it how to behave
// (companion_stand_in.cpp); "missing.exe" is left out.
std::string StandIn(const riff::TempDir& dir, const std::string& name)
{
    const std::string path = dir.path().string() + "\\" + name;
    if (name != "missing.exe") {
        std::error_code error;
        std::filesystem::copy_file(TestsFolder() + "\\companion_stand_in.exe", path,
                                   std::filesystem::copy_options::overwrite_existing, error);
        EXPECT_FALSE(error) << error.message();
    }
    return path;
}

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

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string all = text.str();
    std::erase(all, '\r');
    return all;
}

struct Captured {
    int status = -1;
    std::string out;
    std::string err;
};

// kinotell-report's run over `folder` in this process, with standard output
// and error caught in files.
Captured Report(const std::string& folder, OutputFormat format, bool verbose = false)
{
    ReportOptions options;
    options.format = format;
    options.verbose = verbose;
    options.paths = {folder};
    riff::TempDir outputs;
    const std::string outPath = (outputs.path() / "out").string();
    const std::string errPath = (outputs.path() / "err").string();
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = _dup(1);
    const int savedErr = _dup(2);
    const int out = _open(outPath.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    const int err = _open(errPath.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    _dup2(out, 1);
    _dup2(err, 2);
    Captured run;
    run.status = RunFileReport(options);
    std::fflush(stdout);
    std::fflush(stderr);
    _dup2(savedOut, 1);
    _dup2(savedErr, 2);
    for (const int fd : {savedOut, savedErr, out, err})
        _close(fd);
    run.out = ReadAll(outPath);
    run.err = ReadAll(errPath);
    return run;
}

// The report's JSON line of the file named `name`, or its table's details
// lines, of the one that starts with `start`.
std::string JsonLineOf(const std::string& json, const std::string& name)
{
    std::istringstream lines(json);
    for (std::string line; std::getline(lines, line);)
        if (line.find(name + "\"") != std::string::npos)
            return line;
    return "no line of " + name + " in " + json;
}

std::string LineWith(const std::string& text, const std::string& start)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(start) != std::string::npos)
            return line;
    return "no line with " + start + " in " + text;
}

int Compare(const char* a, const char* b)
{
    return std::strcmp(a, b);
}

std::vector<const CodecRow*> RowsWithId(const std::vector<CodecRow>& rows, const std::string& id)
{
    std::vector<const CodecRow*> found;
    for (const CodecRow& row : rows)
        if (row.id == id)
            found.push_back(&row);
    return found;
}

class ViewsWithStandIn : public testing::Test {
protected:
    riff::TempDir helperDir;
    std::unique_ptr<CodecViewsBackend> views = MakeWindowsCodecViews(true, StandIn(helperDir, "inventory.exe"));
    ScopedCodecBackend use{*views};
};

TEST_F(ViewsWithStandIn, aFileThatOnly32BitProgramsCanPlayReadsInstalledAndSaysSo)
{
    const ScopedCodecAnswers answers;
    AviInfo info{};
    currentInfo = &info;
    const riff::Bytes file = VideoAudio("KT32", kt32Tag);
    const FileStart start{fileReadOk, file.size(), file.size()};
    ASSERT_EQ(AnalyseAviFileFrom("kt32.avi", start, file), 0);
    currentInfo = nullptr;

    EXPECT_EQ(views->ViewLoadError(3), "");
    EXPECT_EQ(info.videoSupported, 1);
    EXPECT_EQ(info.videoViews, 0b1000u);
    EXPECT_EQ(info.audioSupported, 1);
    const std::vector<std::string> programs = CodecViewPrograms();
    EXPECT_NE(VideoDetailsLine(info, programs).value().find(", supported by 32-bit Video for Windows players only), "),
              std::string::npos)
        << VideoDetailsLine(info, programs).value();
    EXPECT_NE(AudioDetailsLine(info, programs).value().find("(Kinotell KT32 audio, supported by 32-bit Video for Windows players only)"),
              std::string::npos)
        << AudioDetailsLine(info, programs).value();
}

TEST_F(ViewsWithStandIn, theReportNamesTheViewsThatHaveEachCodec)
{
    riff::TempDir files;
    files.write("kt32.avi", VideoAudio("KT32", kt32Tag));
    files.write("cvid.avi", VideoAudio("cvid", WAVE_FORMAT_PCM));
    files.write("none.avi", VideoAudio("ZZZZ", 0x7777));

    const Captured json = Report(files.path().string(), OutputFormat::Json);
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.err, "");
    const std::string kt32 = JsonLineOf(json.out, "kt32.avi");
    EXPECT_NE(kt32.find("\"installed\":\"both\""), std::string::npos) << kt32;
    EXPECT_NE(kt32.find("\"videoSupported\":1,\"videoViews\":[\"VfW 32-bit\"]"), std::string::npos) << kt32;
    EXPECT_NE(kt32.find("\"audioSupported\":1,\"audioViews\":[\"VfW 32-bit\"]"), std::string::npos) << kt32;
    const std::string cvid = JsonLineOf(json.out, "cvid.avi");
    EXPECT_NE(cvid.find("\"videoSupported\":1,\"videoViews\":[\"VfW 64-bit\",\"DS 64-bit\",\"VfW 32-bit\"]"),
              std::string::npos)
        << cvid;
    EXPECT_NE(cvid.find("\"audioSupported\":1,\"audioViews\":[\"VfW 64-bit\","), std::string::npos) << cvid;
    const std::string none = JsonLineOf(json.out, "none.avi");
    EXPECT_NE(none.find("\"videoSupported\":0,\"videoViews\":[]"), std::string::npos) << none;

    const Captured table = Report(files.path().string(), OutputFormat::Table, true);
    EXPECT_EQ(table.status, 0);
    const std::string kt32Line = LineWith(table.out, "Video : format KT32 (");
    EXPECT_NE(kt32Line.find(", supported by 32-bit Video for Windows players only), "), std::string::npos) << kt32Line;
    // In both views of Video for Windows: the stack is named whole.
    const std::string cvidLine = LineWith(table.out, "Video : format cvid (");
    EXPECT_NE(cvidLine.find(", supported by Video for Windows and DirectShow players only), "), std::string::npos)
        << cvidLine;
}

// KT32 and its tag in the 32-bit view only; Wine's own compressors, the
// same file and version in both views, one row each that says so.
TEST_F(ViewsWithStandIn, theCodecRowsListEachCompressorAndTagInItsOwnViewsOnce)
{
    const std::vector<CodecRow> video = ListVideoCodecs(Compare);
    for (const char* id : {"KT32", "cvid", "msvc"}) {
        SCOPED_TRACE(id);
        const std::vector<const CodecRow*> rows = RowsWithId(video, id);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]->programs, std::string(id) == "KT32" ? "VfW 32-bit" : "VfW");
    }
    const std::vector<const CodecRow*> kt32 = RowsWithId(video, "KT32");
    EXPECT_EQ(kt32[0]->version, "1.0.0.32");
    EXPECT_EQ(kt32[0]->company, "Aurele Kestrin (kt32.dll)");

    const std::vector<CodecRow> audio = ListAudioCodecs(Compare);
    const std::vector<const CodecRow*> tag = RowsWithId(audio, "0x4B32");
    ASSERT_EQ(tag.size(), 1u);
    EXPECT_EQ(tag[0]->programs, "VfW 32-bit");
    const std::vector<const CodecRow*> pcm = RowsWithId(audio, "0x0001");
    ASSERT_GE(pcm.size(), 1u);
    EXPECT_EQ(pcm[0]->programs, "VfW");

    // --video-codecs prints the same rows.
    const std::string csv = FormatInventory(ReportKind::VideoCodecs, OutputFormat::Csv);
    EXPECT_NE(csv.find("\nKT32,VfW 32-bit,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\ncvid,VfW,"), std::string::npos) << csv;
}

// Every way the companion fails: its reason once on standard error and the
// run failed; what the 64-bit view has is installed, the rest is unknown,
// never "not installed".
TEST(ViewsWithFailingCompanion, eachFailureIsSaidOnceAndItsAnswersReadUnknown)
{
    riff::TempDir files;
    files.write("kt32.avi", VideoAudio("KT32", kt32Tag));
    files.write("cvid.avi", VideoAudio("cvid", WAVE_FORMAT_PCM));
    const struct {
        std::string name;
        std::string reason; // after "The 32-bit codec helper <path> "
    } cases[] = {
        {"missing.exe", "is missing"},
        {"crash.exe", "ended with status 0xC0000005"},
        {"hang.exe", "did not answer within 5 s"},
        {"cut.exe", "printed no whole inventory: it is cut short"},
        {"hostile.exe", "printed no whole inventory: line 3 is not a whole record"},
        {"huge.exe", "printed more than 4 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        riff::TempDir helperDir;
        const std::string path = StandIn(helperDir, c.name);
        const std::unique_ptr<CodecViewsBackend> views = MakeWindowsCodecViews(true, path);
        ScopedCodecBackend use(*views);

        const Captured json = Report(files.path().string(), OutputFormat::Json);
        EXPECT_EQ(json.status, 1);
        const std::string said = "kinotell-report: cannot ask the codecs of 32-bit Video for Windows players, what they have installed is "
                                 "unknown: The 32-bit codec helper "
            + path + " ";
        // Once: the run's every question of that view fails, and is not
        // said again. (A crash under Wine needs its debugger off, as
        // scripts/test-windows sets it.)
        EXPECT_EQ(json.err, said + c.reason + "\n");
        const std::string kt32 = JsonLineOf(json.out, "kt32.avi");
        EXPECT_NE(kt32.find("\"installed\":\"unknown\""), std::string::npos) << kt32;
        EXPECT_NE(kt32.find("\"videoSupported\":null,\"videoViews\":[]"), std::string::npos) << kt32;
        const std::string cvid = JsonLineOf(json.out, "cvid.avi");
        EXPECT_NE(cvid.find("\"installed\":\"both\""), std::string::npos) << cvid;
        EXPECT_NE(cvid.find("\"videoSupported\":1,\"videoViews\":[\"VfW 64-bit\",\"DS 64-bit\"]"), std::string::npos)
            << cvid;
    }
}

} // namespace
