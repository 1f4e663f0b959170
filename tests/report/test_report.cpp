// Runs the installed-to-be kinotell-report binary on directories built here
// and checks its rows against the same analysis done in this process.

#include "avi_info.h"
#include "collation.h"
#include "details_text.h"
#include "ffmpeg_codec_backend.h"
#include "inventory_report.h"
#include "message_box.h"
#include "riff_builder.h"
#include "stream_analysis.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/version.h>
}

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// POSIX leaves it to the program to declare this. It is handed to the child processes, so
// variables set here reach the report.
extern char** environ;

namespace {

// The report is run as on a machine without GStreamer's AVI demuxer: one
// view, FFmpeg's, whose outputs these tests hold byte for byte (the
// GStreamer view has tests of its own).
const bool noGstreamerView = [] {
    // This runs while the program's globals are set up, before any test, and the child processes
    // inherit the variable. GStreamer then looks for its system plug-ins in an empty directory.
    static const std::string empty = testing::TempDir() + "no-gstreamer-plugins";
    std::filesystem::create_directories(empty);
    return setenv("GST_PLUGIN_SYSTEM_PATH_1_0", empty.c_str(), 1) == 0;
}();

// The status is the exit code, or 128 plus the signal's number if a signal ended the child, or -1
// if no child could be started. The output stays empty when it was sent to a path of the caller's
// choice.
struct ReportRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Binary mode keeps line ends and odd bytes as written. A file that cannot be opened gives an
// empty text.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The user a run drops to, so that permissions count even when the tests run
// as root; nullopt when no such user exists.
std::optional<std::pair<uid_t, gid_t>> unprivilegedUser()
{
    // A user other than root is already bound by permissions, so the run can keep it.
    if (geteuid() != 0)
        return std::make_pair(geteuid(), getegid());
    if (const passwd* nobody = getpwnam("nobody"))
        return std::make_pair(nobody->pw_uid, nobody->pw_gid);
    return std::nullopt;
}

// What the child is given besides its arguments: a limit of open files
// (soft and hard, as `ulimit -n` sets it) and variables of its environment.
struct ChildSetup {
    // Left empty, the child keeps the limit it inherits.
    std::optional<rlim_t> openFiles;
    std::vector<std::pair<std::string, std::string>> environment;
    // The report binary unless a test names another program that is to behave the same way.
    const char* program = KINOTELL_REPORT_BINARY;
};

// Standard output goes to a file read back, or to stdoutPath when given.
// With user, the binary runs as that user (a run that fails to drop root
// exits 126, which no test expects).
ReportRun runReport(const std::vector<std::string>& args, const std::string& stdoutPath = {},
                    std::optional<std::pair<uid_t, gid_t>> user = std::nullopt, const ChildSetup& setup = {})
{
    // Holds the output files until the end of the function, by which time they have been read
    // back.
    riff::TempDir outputs;
    const std::string outPath = stdoutPath.empty() ? (outputs.path() / "out").string() : stdoutPath;
    const std::string errPath = (outputs.path() / "err").string();
    // The array just points into setup and args, which outlive the call. The const_cast is there
    // for execve's signature, which takes pointers to non-const characters.
    std::vector<char*> argv{const_cast<char*>(setup.program)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    ReportRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        // The files are opened before the user changes, because the other user may have no right
        // to create anything in the temporary directory.
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(126);
        // The order matters: groups and group ID can be changed only while the process is still
        // root, so setuid comes last. The final geteuid makes sure that root is really gone.
        if (user && geteuid() == 0
            && (setgroups(0, nullptr) != 0 || setgid(user->second) != 0 || setuid(user->first) != 0 || geteuid() == 0))
            _exit(126);
        // The zeros just fill the structure when no limit is asked for; it is then not applied.
        // Set after the output files are open, the limit carries over to the program through
        // execve.
        const rlimit openFiles{setup.openFiles.value_or(0), setup.openFiles.value_or(0)};
        if (setup.openFiles && setrlimit(RLIMIT_NOFILE, &openFiles) != 0)
            _exit(126);
        for (const auto& [name, value] : setup.environment)
            setenv(name.c_str(), value.c_str(), 1);
        // execve returns only when it fails. The child then leaves with _exit, which skips the
        // exit handlers and stdio buffers copied from the test process.
        execve(setup.program, argv.data(), environ);
        _exit(126);
    }
    if (pid > 0) {
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        // A death by signal is shown the way a shell shows it: SIGKILL, number 9, gives 137.
        run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    if (stdoutPath.empty())
        run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

struct Expected {
    int result = 0;
    std::string reason;
    AviInfo info{};
};

// The same analysis the binary makes, with the same codec backend.
Expected analyse(const std::string& path)
{
    // Static, so one backend is built at the first call and shared by later ones.
    static FfmpegCodecBackend backend;
    ScopedCodecBackend use(backend);
    // The analysis may want to show a message box. It is swallowed here, and the handler that was
    // set before is put back at the end.
    const MessageBoxHandler previous = SetMessageBoxHandler([](const MessageBoxRequest&) {});
    Expected expected;
    // The analysis works through globals: it fills the record currentInfo points to and leaves its
    // error text in lastErrorText. Both are set up before the call, the text emptied so that no
    // earlier reason remains.
    currentInfo = &expected.info;
    lastErrorText[0] = '\0';
    expected.result = AnalyseAviFile(path.c_str());
    if (expected.result != 0)
        expected.reason = lastErrorText;
    SetMessageBoxHandler(previous);
    return expected;
}

// Sorts as the report is expected to list its files, by lstrcmpA. The sort is stable, so paths
// that compare equal keep the order they were given in.
std::vector<std::string> inListOrder(std::vector<std::string> paths)
{
    std::stable_sort(paths.begin(), paths.end(),
                     [](const std::string& a, const std::string& b) { return lstrcmpA(a.c_str(), b.c_str()) < 0; });
    return paths;
}

// A parse error is recorded together with the parser's message and the text. The array is then
// empty, so the size checks of the callers fail as well.
QJsonArray parseJsonArray(const std::string& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << text;
    EXPECT_TRUE(document.isArray());
    return document.array();
}

std::vector<std::string> jsonPaths(const QJsonArray& rows)
{
    std::vector<std::string> paths;
    for (const auto& row : rows)
        paths.push_back(row.toObject()["path"].toString().toStdString());
    return paths;
}

// Puts the code together from its characters, the first in the lowest byte: "XVID" gives
// 0x44495658. Each character stands for one byte, so U+00A0 gives back 0xA0.
DWORD fourccOf(const QJsonValue& value)
{
    const QString text = value.toString();
    EXPECT_EQ(text.size(), 4) << text.toStdString();
    DWORD code = 0;
    // The bound holds the loop to what is there when the size check above has failed, and keeps
    // the shift at 24 bits or less.
    for (qsizetype i = 0; i < std::min<qsizetype>(text.size(), 4); ++i)
        code |= static_cast<DWORD>(text[i].unicode()) << (8 * i);
    return code;
}

// Compares one JSON row with the record of the same file, field by field, under the key names the
// JSON uses.
void expectSameRecord(const QJsonObject& o, const AviInfo& info, const std::string& path)
{
    SCOPED_TRACE(path);
    const QJsonArray streams = o["streams"].toArray();
    const QJsonArray formats = o["waveFormats"].toArray();
    // The record has three stream and three format slots, and the JSON writes them all, used or
    // not. The sizes are asserted because the loop below indexes them.
    ASSERT_EQ(streams.size(), 3);
    ASSERT_EQ(formats.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject s = streams[i].toObject();
        const StreamInfo& e = info.streams[i];
        EXPECT_EQ(fourccOf(s["fccType"]), e.fccType);
        EXPECT_EQ(fourccOf(s["fccHandler"]), e.fccHandler);
        const QJsonObject r = s["rcFrame"].toObject();
        const std::pair<const char*, qint64> fields[] = {
            {"dwFlags", e.dwFlags}, {"dwCaps", e.dwCaps}, {"wPriority", e.wPriority},
            {"wLanguage", e.wLanguage}, {"dwScale", e.dwScale}, {"dwRate", e.dwRate},
            {"dwStart", e.dwStart}, {"dwLength", e.dwLength}, {"dwInitialFrames", e.dwInitialFrames},
            {"dwSuggestedBufferSize", e.dwSuggestedBufferSize}, {"dwQuality", e.dwQuality},
            {"dwSampleSize", e.dwSampleSize}, {"dwEditCount", e.dwEditCount},
            {"dwFormatChangeCount", e.dwFormatChangeCount},
        };
        // A key that is missing or holds no number reads as -1. Unsigned fields are widened to 64
        // bits, where 0xFFFFFFFF is 4294967295, so a missing one cannot pass for a real value.
        for (const auto& [key, value] : fields)
            EXPECT_EQ(s[key].toInteger(-1), value) << "stream " << i << " " << key;
        EXPECT_EQ(r["left"].toInteger(), e.rcFrame.left);
        EXPECT_EQ(r["top"].toInteger(), e.rcFrame.top);
        EXPECT_EQ(r["right"].toInteger(), e.rcFrame.right);
        EXPECT_EQ(r["bottom"].toInteger(), e.rcFrame.bottom);
        EXPECT_EQ(s["szName"].toString().toStdString(), e.szName);

        const QJsonObject f = formats[i].toObject();
        const WAVEFORMATEX& w = info.waveFormats[i];
        // Copies: a packed field cannot be bound to a reference.
        const std::pair<const char*, qint64> formatFields[] = {
            {"wFormatTag", qint64{w.wFormatTag}}, {"nChannels", qint64{w.nChannels}},
            {"nSamplesPerSec", qint64{w.nSamplesPerSec}}, {"nAvgBytesPerSec", qint64{w.nAvgBytesPerSec}},
            {"nBlockAlign", qint64{w.nBlockAlign}}, {"wBitsPerSample", qint64{w.wBitsPerSample}},
            {"cbSize", qint64{w.cbSize}},
        };
        for (const auto& [key, value] : formatFields)
            EXPECT_EQ(f[key].toInteger(-1), value) << "format " << i << " " << key;
    }
    const std::pair<const char*, qint64> numbers[] = {
        {"audioStreamCount", info.audioStreamCount}, {"videoSupported", info.videoSupported},
        {"width", info.width}, {"height", info.height}, {"frameCount", info.frameCount},
        {"framesPerSecond", info.framesPerSecond}, {"videoSeconds", info.videoSeconds},
        {"audioFormatTag", info.audioFormatTag}, {"audioSupported", info.audioSupported},
        {"channels", info.channels}, {"samplesPerSec", info.samplesPerSec},
        {"avgBytesPerSec", info.avgBytesPerSec}, {"audioUnitsPerSecond", info.audioUnitsPerSecond},
        {"audioSeconds", info.audioSeconds},
    };
    for (const auto& [key, value] : numbers)
        EXPECT_EQ(o[key].toInteger(-1), value) << key;
    const std::pair<const char*, const char*> texts[] = {
        {"videoFourCC", info.videoFourCC}, {"videoCodecName", info.videoCodecName},
        {"videoDriverFile", info.videoDriverFile}, {"audioCodecName", info.audioCodecName},
        {"audioFormatText", info.audioFormatText},
    };
    for (const auto& [key, value] : texts)
        EXPECT_EQ(o[key].toString().toStdString(), value) << key;
}

// The RIFF header's size, at byte 4, does not count the 8 bytes before the data it covers.
// Claiming 1000 bytes too many makes the file look cut off while its streams stay readable: a file
// of 5000 bytes would state 5992.
riff::Bytes truncatedAvi()
{
    riff::Bytes bytes = riff::typicalAvi("XVID", 0x0055);
    const riff::Bytes claimed = riff::le32(static_cast<std::uint32_t>(bytes.size() - 8 + 1000));
    std::copy(claimed.begin(), claimed.end(), bytes.begin() + 4);
    return bytes;
}

class ReportTest : public ::testing::Test {
protected:
    // The slash at the end lets tests add a name directly, and the expected paths are built with
    // the same prefix.
    std::string dir() const { return tmp.path().string() + "/"; }
    std::string write(const std::string& name, const riff::Bytes& bytes) const { return tmp.write(name, bytes).string(); }
    std::string write(const std::string& name, const std::string& text) const
    {
        return write(name, riff::Bytes(text.begin(), text.end()));
    }

    riff::TempDir tmp;
};

TEST_F(ReportTest, jsonHoldsEveryFieldOfEachFileInListOrderAndFailuresKeepTheirRows)
{
    // Upper and lower case are mixed and the files are not written in sorted order, so a report
    // that kept the directory's order would most likely be found out.
    const std::vector<std::string> listed = {
        write("a.avi", riff::typicalAvi("XVID", 0x0055)),
        write("B.AVI", riff::typicalAvi("MJPG", 0x0001)),
        write("broken.avi", std::string("not a film at all")),
        write("video-only.avi", riff::aviFile({riff::videoStreamList(riff::videoHeader("DIV3"))})),
        write("short.avi", truncatedAvi()),
    };
    // None of these three may get a row: one has another extension, one is hidden, and one lies in
    // a subdirectory while -r is not given.
    write("notes.txt", riff::typicalAvi());
    write(".hidden.avi", riff::typicalAvi());
    write("sub/c.avi", riff::typicalAvi());

    const ReportRun run = runReport({"--format", "json", dir()});
    // Failing files are enough for status 1, yet the report is complete, with a row for them too.
    EXPECT_EQ(run.status, 1);
    const QJsonArray rows = parseJsonArray(run.out);
    ASSERT_EQ(jsonPaths(rows), inListOrder(listed));

    for (const auto& row : rows) {
        const QJsonObject o = row.toObject();
        const std::string path = o["path"].toString().toStdString();
        const Expected expected = analyse(path);
        // -99 stands for a missing result and differs from the 0, -1 and -4 that occur here.
        EXPECT_EQ(o["result"].toInt(-99), expected.result) << path;
        EXPECT_EQ(o["reason"].toString().toStdString(), expected.reason) << path;
        EXPECT_EQ(o["incomplete"].toBool(), path.ends_with("short.avi")) << path;
        // The hexadecimal path is added for names that are not valid UTF-8, which these are.
        EXPECT_FALSE(o.contains("pathHex"));
        expectSameRecord(o, expected.info, path);
    }
    // And not merely the same as this process: what the first file holds.
    const auto first = std::find_if(rows.begin(), rows.end(), [&](const QJsonValue& row) {
        // Looks the file up by its path, so these checks do not depend on where sorting put it.
        return row.toObject()["path"].toString().toStdString() == listed[0];
    });
    ASSERT_NE(first, rows.end());
    const QJsonObject a = first->toObject();
    EXPECT_EQ(a["streams"].toArray()[0].toObject()["fccType"].toString(), "vids");
    EXPECT_EQ(a["videoFourCC"].toString(), "XVID");
    EXPECT_EQ(a["width"].toInt(), 320);
    EXPECT_EQ(a["audioFormatTag"].toInt(), 0x0055);
    EXPECT_EQ(a["installed"].toString(), "both");

    EXPECT_NE(run.err.find("Opening error -1 for " + dir() + "broken.avi : Not a RIFF file\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Opening error -4 for " + dir() + "video-only.avi : The 2nd stream is not audio\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(dir() + "short.avi is incomplete (too small)\n"), std::string::npos) << run.err;
}

TEST_F(ReportTest, pathsAreScannedAsTheWindowScansThem)
{
    const std::string a = write("a.avi", riff::typicalAvi());
    const std::string upper = write("Upper.AVI", riff::typicalAvi("MJPG", 0x0001));
    const std::string c = write("sub/c.avi", riff::typicalAvi());
    const std::string deep = write("sub/deep/e.avi", riff::typicalAvi());
    const std::string text = write("notes.txt", riff::typicalAvi());
    write(".dot/d.avi", riff::typicalAvi());
    write(".hidden.avi", riff::typicalAvi());
    // A recursive walk must not enter this link, or the files below sub would be listed a second
    // time under another path.
    std::filesystem::create_directory_symlink(tmp.path() / "sub", tmp.path() / "link");

    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {{dir()}, {a, upper}},
        {{"-r", dir()}, {a, upper, c, deep}},
        {{tmp.path().string(), "--recursive"}, {a, upper, c, deep}}, // no trailing slash, option after the path
        {{text}, {text}},                                            // a file named directly is analysed whatever its name
        {{dir() + "sub", a}, {a, c}},                                // several paths make one list
    };
    for (const Case& testCase : cases) {
        std::vector<std::string> args{"--format", "json"};
        args.insert(args.end(), testCase.args.begin(), testCase.args.end());
        const ReportRun run = runReport(args);
        // The expected rows are sorted before they are compared: files of several arguments form
        // one sorted list, whatever the order on the command line.
        EXPECT_EQ(jsonPaths(parseJsonArray(run.out)), inListOrder(testCase.rows)) << testCase.args.back();
    }
}

TEST_F(ReportTest, aFileThatCannotBeOpenedKeepsItsRowWithTheSystemsReason)
{
    const std::string missing = dir() + "missing.avi";
    const std::string fifo = dir() + "pipe.avi";
    // Nobody writes to this FIFO, so a plain blocking open would hang the report. It has to
    // recognise the file's kind without waiting for a writer.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string loop = dir() + "loop.avi";
    // A link to itself can never be resolved. The system gives up with ELOOP, whose text is
    // expected below.
    std::filesystem::create_symlink(loop, loop);
    struct Case {
        std::string path;
        std::string systemReason;
    };
    const Case cases[] = {
        {missing, "No such file or directory"},
        {dir() + "missing/clip.avi", "No such file or directory"},
        {fifo, "Is a FIFO"},
        {loop, "Too many levels of symbolic links"},
        {"/dev/null", "Is a device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ReportRun run = runReport({"--format", "json", c.path});
        EXPECT_EQ(run.status, 1);
        const QJsonArray rows = parseJsonArray(run.out);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].toObject()["result"].toInt(), -1);
        EXPECT_EQ(rows[0].toObject()["reason"].toString(), "Error on opening");
        EXPECT_EQ(rows[0].toObject()["systemReason"].toString().toStdString(), c.systemReason);
        EXPECT_EQ(run.err, "Opening error -1 for " + c.path + " : Error on opening (" + c.systemReason + ")\n");

        // The CSV has the system's reason in a column of its own right after the analysis's
        // reason, where standard error puts it in brackets.
        const ReportRun csv = runReport({"--format", "csv", c.path});
        EXPECT_NE(csv.out.find(",-1,Error on opening," + c.systemReason + ",0,"), std::string::npos) << csv.out;
    }

    // A file read as usual has no system reason, even when it fails later.
    const std::string notAvi = write("notes.avi", std::string("plain text"));
    const QJsonArray rows = parseJsonArray(runReport({"--format", "json", notAvi}).out);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toObject()["reason"].toString(), "Not a RIFF file");
    EXPECT_EQ(rows[0].toObject()["systemReason"].toString(), "");
}

TEST_F(ReportTest, aFileThatMayNotBeReadTellsPermissionDenied)
{
    const auto user = unprivilegedUser();
    if (!user)
        GTEST_SKIP() << "no unprivileged user to run the report as";
    // The other user must be able to pass through the directory, so that the mode of the file
    // alone stands in the way.
    std::filesystem::permissions(tmp.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_read
                                                 | std::filesystem::perms::others_exec);
    const std::string secret = write("secret.avi", riff::typicalAvi());
    std::filesystem::permissions(secret, std::filesystem::perms::none);
    // Some processes may read past the file mode without being root. Then no refusal can be
    // provoked and the test has nothing to show.
    if (geteuid() != 0 && access(secret.c_str(), R_OK) == 0)
        GTEST_SKIP() << "this user reads a file of mode 0000";

    const ReportRun run = runReport({"--format", "json", secret}, {}, user);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "Opening error -1 for " + secret + " : Error on opening (Permission denied)\n");
}

TEST_F(ReportTest, aReportThatCannotBeWrittenFailsTheRun)
{
    write("a.avi", riff::typicalAvi());
    // /dev/full can be opened, but each write to it fails with ENOSPC, like a full disk. Buffered
    // output may meet the error only at the last flush, so the program has to check for it there
    // as well.
    const ReportRun run = runReport({dir()}, "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("kinotell-report: cannot write the report: ") + std::strerror(ENOSPC) + "\n");
}

// The first files are read while the codec libraries load, before the
// rows ahead of them are analysed: their messages still come in row order.
TEST_F(ReportTest, messagesComeInTheOrderOfTheRows)
{
    // The first letters of the names fix the order of the rows and so of the messages: a failed
    // analysis, an incomplete file, and one that is no AVI file.
    write("a-video-only.avi", riff::aviFile({riff::videoStreamList(riff::videoHeader("DX50"))}));
    write("b-short.avi", truncatedAvi());
    write("c-broken.avi", std::string("not an AVI file"));
    const std::string expected = "Opening error -4 for " + dir() + "a-video-only.avi : The 2nd stream is not audio\n"
                                 + dir() + "b-short.avi is incomplete (too small)\n"
                                 + "Opening error -1 for " + dir() + "c-broken.avi : Not a RIFF file\n";
    // With 16 readers the files may be ready in any order, while the messages must come out
    // exactly as with one.
    for (const char* jobs : {"1", "16"}) {
        const ReportRun run = runReport({"--jobs", jobs, "--format", "csv", dir()});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, expected) << jobs;
    }
}

// Standard error gathers its messages when it is a file; they must be out
// before any of the report is, so that a reader that goes away (a pipe to
// `head`, ending the run with SIGPIPE) does not take them with it.
TEST_F(ReportTest, messagesAreWrittenBeforeTheRowsThatFollowThem)
{
    write("a-broken.avi", std::string("not an AVI file"));
    for (int i = 0; i < 100; ++i) // well over one block of JSON
        write("f" + std::to_string(100 + i) + ".avi", riff::typicalAvi());
    const std::string expected = "Opening error -1 for " + dir() + "a-broken.avi : Not a RIFF file\n";

    // Both streams into one file: the message comes before the rows.
    riff::TempDir outputs;
    const std::string both = (outputs.path() / "both").string();
    for (const char* jobs : {"1", "16"}) {
        // Standard error becomes a copy of the descriptor already open for output. Both share one
        // file position, so the file shows the bytes in the order they were written. The directory
        // stands in single quotes against the shell and must not contain one itself.
        const std::string command = std::string(KINOTELL_REPORT_BINARY) + " --jobs " + jobs + " --format json '"
                                    + dir() + "' >'" + both + "' 2>&1";
        EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
        // The two extra characters are the opening bracket and line end of the JSON array, so the
        // report has to start right behind the message.
        EXPECT_EQ(readFile(both).substr(0, expected.size() + 2), expected + "[\n") << jobs;
    }

    // Standard output a pipe whose reader has gone.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // With the reading end closed before the child starts, its first write to standard output
    // raises SIGPIPE.
    close(pipeEnds[0]);
    const std::string errPath = (outputs.path() / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // A signal that is ignored stays ignored in a started program. Had the test runner ignored
    // SIGPIPE, the child would see a failed write and not be killed, so the default action is set
    // for it explicitly.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const std::string directory = dir();
    std::vector<char*> argv{const_cast<char*>(KINOTELL_REPORT_BINARY), const_cast<char*>("--format"),
                            const_cast<char*>("json"), const_cast<char*>(directory.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, KINOTELL_REPORT_BINARY, &actions, &attributes, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child has its own copy of the writing end; this one is no longer needed.
    close(pipeEnds[1]);
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGPIPE) << wstatus;
    // The signal ended the run with no chance to flush anything, so the message can be here only
    // because it was written before the rows.
    EXPECT_EQ(readFile(errPath), expected);
}

TEST_F(ReportTest, aDirectoryThatCannotBeListedOrSearchedIsReportedAndFailsTheRun)
{
    const auto user = unprivilegedUser();
    if (!user)
        GTEST_SKIP() << "no unprivileged user to run the report as";
    namespace fs = std::filesystem;
    const fs::perms readable = fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec;
    // Both users can reach the tree, and what fails below depends on the modes given to single
    // directories.
    fs::permissions(tmp.path(), readable);
    const std::string a = write("a.avi", riff::typicalAvi());
    write("closed/b.avi", riff::typicalAvi());
    write("unsearchable/c.avi", riff::typicalAvi());
    write("open/sub/d.avi", riff::typicalAvi());
    write("open/closed/e.avi", riff::typicalAvi());
    for (const char* name : {"open", "open/sub"})
        fs::permissions(tmp.path() / name, readable);
    const fs::path closed = tmp.path() / "closed";
    const fs::path unsearchable = tmp.path() / "unsearchable";
    fs::permissions(closed, fs::perms::none);
    // 0604: the other user (or this one, as owner) may list it but not search it.
    fs::permissions(unsearchable, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::permissions(tmp.path() / "open/closed", fs::perms::none);
    // For a user who can read past the modes, no directory would be refused and the cases would
    // mean nothing.
    if (geteuid() != 0 && access(closed.c_str(), R_OK) == 0)
        GTEST_SKIP() << "this user lists every directory whatever its mode";

    const std::string subject = geteuid() == 0 ? "another user" : "this user";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> rows;
        std::string unlisted;
    };
    // The last column is the directory that must be complained about. The first case names the
    // closed directory and then its parent without -r, and it is reported once. An unsearchable
    // directory gives up its names but nothing about the files, so it counts as not listed and
    // yields no rows.
    const Case cases[] = {
        {{closed.string(), dir()}, {a}, closed.string()},
        {{unsearchable.string()}, {}, unsearchable.string()},
        // Below a named directory, a subdirectory that cannot be listed is told too.
        {{"-r", dir() + "open"}, {dir() + "open/sub/d.avi"}, dir() + "open/closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(subject + " on " + c.args.back());
        std::vector<std::string> args{"--format", "json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ReportRun run = runReport(args, {}, user);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(jsonPaths(parseJsonArray(run.out)), c.rows);
        // The whole text is compared, so the failure must be told a single time and nothing else
        // may be said.
        EXPECT_EQ(run.err, "kinotell-report: cannot list " + c.unlisted + ": Permission denied\n");
    }

    // Without their rights back, a user other than root could not delete these directories along
    // with the temporary one.
    for (const fs::path& p : {closed, unsearchable, tmp.path() / "open/closed"})
        fs::permissions(p, fs::perms::owner_all);
}

TEST_F(ReportTest, tableShowsCodesNamesWhatIsInstalledAndTheDetailsLines)
{
    // Two codes that are decoded and two that are not, XVID and ZZZZ for video, 0x0055 and 0x7777
    // for audio, are combined so that each answer about what is installed occurs once.
    const std::vector<std::pair<std::string, const char*>> files = {
        {write("both.avi", riff::typicalAvi("XVID", 0x0055)), "both"},
        {write("video-only.avi", riff::typicalAvi("XVID", 0x7777)), "video only"},
        {write("audio-only.avi", riff::typicalAvi("ZZZZ", 0x0055)), "audio only"},
        {write("neither.avi", riff::typicalAvi("ZZZZ", 0x7777)), "neither"},
    };
    const ReportRun run = runReport({"-v", dir()});
    // A codec that is not installed is an answer and no failure, so the status is 0.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");

    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // One header line, then for each file its row and the two details lines that -v adds: four
    // files make 13 lines.
    ASSERT_EQ(lines.size(), 1 + 3 * files.size()) << run.out;
    EXPECT_TRUE(lines[0].starts_with("Path ")) << lines[0];

    std::vector<std::string> paths;
    for (const auto& file : files)
        paths.push_back(file.first);
    paths = inListOrder(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // With three lines a file behind the header, the rows stand at indices 1, 4, 7 and 10.
        const std::string& row = lines[1 + 3 * i];
        const Expected expected = analyse(paths[i]);
        const AviInfo& info = expected.info;
        const char* installed = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == paths[i]; })->second;
        char tag[8];
        std::snprintf(tag, sizeof tag, "0x%04X", static_cast<unsigned>(info.audioFormatTag));

        EXPECT_TRUE(row.starts_with(paths[i] + " ")) << row;
        EXPECT_NE(row.find(std::string(info.videoFourCC) + " " + info.videoCodecName), std::string::npos) << row;
        EXPECT_NE(row.find(std::string(tag) + " " + info.audioCodecName), std::string::npos) << row;
        // The search matches from the two spaces in front of the word, hence the 2. The word
        // itself has to begin exactly below the heading Installed.
        EXPECT_EQ(row.find(std::string("  ") + installed + " ") + 2, lines[0].find("Installed")) << row;
        EXPECT_TRUE(row.ends_with("  ok")) << row;
        // A details line that does not exist turns into "?", which the report is not expected to
        // print, so the comparison fails visibly.
        EXPECT_EQ(lines[2 + 3 * i], "    " + VideoDetailsLine(info).value_or("?")) << paths[i];
        EXPECT_EQ(lines[3 + 3 * i], "    " + AudioDetailsLine(info).value_or("?")) << paths[i];
    }
}

// RFC 4180 fields of one CSV text.
std::vector<std::vector<std::string>> parseCsv(const std::string& text)
{
    // There is always one open row at the back. Each line end outside quotes closes it and opens
    // another, so after the last CRLF an empty row remains, which is checked and dropped at the
    // end.
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one, and the index steps over the second.
            // The field "a,""b""" thus becomes a,"b" and its comma ends nothing.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            // Hands the field over and empties it for the next one in a single step.
            rows.back().push_back(std::exchange(field, {}));
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.back().push_back(std::exchange(field, {}));
            rows.emplace_back();
            ++i;
        } else {
            field += c;
        }
    }
    EXPECT_TRUE(rows.back().empty() && field.empty()) << "the last row ends with CRLF";
    rows.pop_back();
    return rows;
}

TEST_F(ReportTest, csvQuotesAsRfc4180AndKeepsTheSameColumnsForEveryFile)
{
    // The name holds a comma, quotes and a line feed, the characters that force a CSV field into
    // quotes.
    const std::string odd = write("we,ird \"name\"\nline.avi", riff::typicalAvi("XVID", 0x0055));
    const std::string plain = write("plain.avi", riff::aviFile({riff::videoStreamList(riff::videoHeader("DIV3"))}));
    const ReportRun run = runReport({"--format", "csv", dir()});
    EXPECT_EQ(run.status, 1);

    const auto rows = parseCsv(run.out);
    // The header and two files make three rows, although the line feed in the name spreads them
    // over four lines.
    ASSERT_EQ(rows.size(), 3u) << run.out;
    const std::vector<std::string>& header = rows[0];
    EXPECT_EQ(header[0], "path");
    // A file that failed must fill as many columns as one that did not, or the columns after the
    // gap would shift.
    for (const auto& row : rows)
        EXPECT_EQ(row.size(), header.size());
    // Columns are found by their heading, so adding or moving one does not upset the checks below.
    const auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    const std::vector<std::string> order = inListOrder({odd, plain});
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& row = rows[1 + i];
        const Expected expected = analyse(order[i]);
        EXPECT_EQ(row[column("path")], order[i]);
        EXPECT_EQ(row[column("result")], std::to_string(expected.result));
        EXPECT_EQ(row[column("reason")], expected.reason);
        EXPECT_EQ(row[column("video_codec")], expected.info.videoCodecName);
        EXPECT_EQ(row[column("audio_codec")], expected.info.audioCodecName);
        EXPECT_EQ(row[column("audio_format")], expected.info.audioFormatText);
    }
}

TEST_F(ReportTest, aPathThatIsNotUtf8StaysValidJsonAndKeepsItsBytes)
{
    const std::string path = write("bad\xff\xfe.avi", riff::typicalAvi());
    const ReportRun run = runReport({"--format", "json", dir()});
    const QJsonArray rows = parseJsonArray(run.out);
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject o = rows[0].toObject();
    // Each byte that is not UTF-8 becomes U+FFFD, written EF BF BD. Different names can look alike
    // that way, which is why the exact bytes are kept in hexadecimal beside it.
    EXPECT_EQ(o["path"].toString(), QString::fromStdString(dir() + "bad\xEF\xBF\xBD\xEF\xBF\xBD.avi"));
    EXPECT_EQ(QByteArray::fromHex(o["pathHex"].toString().toLatin1()).toStdString(), path);
}

TEST_F(ReportTest, exitStatusTellsSuccessFailureAndUsageErrors)
{
    write("a.avi", riff::typicalAvi());
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Status 0 is for a report with no failure, 2 for a command line that makes no sense: no path
    // at all, an unknown format, an option without its value, an unknown option, or a codec list
    // combined with a path or a second list.
    const Case cases[] = {
        {{dir()}, 0},
        {{"--format=csv", dir()}, 0},
        {{"-f", "json", dir()}, 0},
        {{}, 2},
        {{"--format", "xml", dir()}, 2},
        {{dir(), "--format"}, 2},
        {{"--bogus", dir()}, 2},
        {{"-x", dir()}, 2},
        {{"-r.avi", dir()}, 2},
        {{"-\xC3\xA9"}, 2},
        {{"--video-codecs", dir()}, 2},
        {{"--video-codecs", "--audio-codecs"}, 2},
    };
    for (const Case& testCase : cases) {
        const ReportRun run = runReport(testCase.args);
        const std::string shown = ::testing::PrintToString(testCase.args);
        EXPECT_EQ(run.status, testCase.status) << shown;
        if (testCase.status == 2) {
            // A usage error must leave standard output empty, so that a script never takes the
            // message for a report.
            EXPECT_EQ(run.out, "") << shown;
            EXPECT_TRUE(run.err.starts_with("kinotell-report: ")) << shown << run.err;
        } else {
            EXPECT_EQ(run.err, "") << shown << ": no progress when standard error is not a terminal";
        }
    }
    // An unknown option is named with the argument that holds it.
    const std::pair<std::vector<std::string>, std::string> unknown[] = {
        {{"-x", dir()}, "unknown option '-x'"},
        {{dir(), "-q"}, "unknown option '-q'"},
        {{"-r.avi", dir()}, "unknown option '-.' in '-r.avi'"},
        {{"-rvz"}, "unknown option '-z' in '-rvz'"},
        {{"-\xC3\xA9"}, "unknown option in '-\xC3\xA9'"},
        {{"-f", "csv", "-v\x1B[2J"}, "unknown option in '-v?[2J'"},
        {{"--bogus=1", dir()}, "unknown option '--bogus=1'"},
    };
    for (const auto& [args, message] : unknown) {
        const ReportRun run = runReport(args);
        // Only the first line is compared; what follows it is left open.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "kinotell-report: " + message);
    }

    // A request for help wins wherever it stands, even behind another option and in front of a
    // path.
    for (const std::vector<std::string>& asked : {std::vector<std::string>{"--help"}, {"/?"}, {"-r", "/?", dir()}}) {
        const ReportRun help = runReport(asked);
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.starts_with("Usage: kinotell-report")) << help.out;
    }
    // After two dashes nothing is an option any more, so the same word is taken as a path and
    // fails as a file that cannot be opened.
    const ReportRun pathAfterDashes = runReport({"--", "/?"});
    EXPECT_EQ(pathAfterDashes.status, 1);
    EXPECT_TRUE(pathAfterDashes.err.starts_with("Opening error -1 for /? : ")) << pathAfterDashes.err;
    const ReportRun version = runReport({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kinotell-report " KINOTELL_VERSION "\n");

    // Help that cannot be written fails like a report that cannot.
    // Help or a version that cannot be written fails like a report that
    // cannot, in both programs.
    std::vector<const char*> programs = {KINOTELL_REPORT_BINARY};
#ifdef KINOTELL_WINDOW_BINARY
    programs.push_back(KINOTELL_WINDOW_BINARY);
#endif
    for (const char* program : programs) {
        const std::string name = std::filesystem::path(program).filename().string();
        for (const auto& [option, what] : {std::pair{"--help", "help"}, std::pair{"--version", "version"}}) {
            SCOPED_TRACE(name + " " + option);
            ChildSetup setup;
            setup.program = program;
            // The program is started with its output on a device that is always full, then once
            // more with a file, where the same option must succeed silently.
            const ReportRun full = runReport({option}, "/dev/full", std::nullopt, setup);
            EXPECT_EQ(full.status, 1);
            EXPECT_EQ(full.err, name + ": cannot write the " + what + ": No space left on device\n");
            const ReportRun shown = runReport({option}, {}, std::nullopt, setup);
            EXPECT_EQ(shown.status, 0);
            EXPECT_EQ(shown.err, "");
        }
    }

    // A file name with a separator after it names no directory.
    const ReportRun notDirectory = runReport({"--format", "csv", dir() + "a.avi/"});
    EXPECT_EQ(notDirectory.status, 1);
    EXPECT_NE(notDirectory.err.find("(Not a directory)"), std::string::npos) << notDirectory.err;
}

// A tree of many directories, and a deep one.
TEST_F(ReportTest, aLowLimitOfOpenFilesGivesTheSameReportAsNoLimit)
{
    // 30 directories with 30 files each give 900 files, many more than the limits below allow to
    // be open at a time.
    for (int d = 0; d < 30; ++d)
        for (int f = 0; f < 30; ++f)
            write("wide/d" + std::to_string(d) + "/f" + std::to_string(f) + ".avi", riff::typicalAvi());
    std::string level = "deep/";
    // One file at each of 300 levels. A walk that kept a descriptor open for each level it is in
    // could not reach the bottom under a limit of 20.
    for (int i = 0; i < 300; ++i) {
        write(level + "f.avi", riff::typicalAvi());
        level += "d/";
    }
    struct Case {
        const char* tree;
        const char* jobs;
        rlim_t limit;
    };
    // The job counts reach or exceed what the limits leave room for. 256 readers with 64
    // descriptors cannot hold a file each, so the report must manage with fewer and must not
    // report files as unreadable.
    const Case cases[] = {{"wide", "256", 64}, {"wide", "16", 40}, {"deep", "1", 20}, {"deep", "16", 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tree) + " --jobs " + c.jobs + " at " + std::to_string(c.limit));
        const std::vector<std::string> args = {"-r", "--format", "csv", dir() + c.tree};
        const ReportRun unlimited = runReport(args);
        ASSERT_EQ(unlimited.status, 0) << unlimited.err;
        std::vector<std::string> limitedArgs = {"--jobs", c.jobs};
        limitedArgs.insert(limitedArgs.end(), args.begin(), args.end());
        const ReportRun limited = runReport(limitedArgs, {}, std::nullopt, ChildSetup{c.limit, {}});
        EXPECT_EQ(limited.status, 0);
        // Cut to 500 characters, so that a failure does not print a message for each of hundreds
        // of files.
        EXPECT_EQ(limited.err.substr(0, 500), "");
        // The numbers of lines are compared first because they make a short failure message. The
        // texts are then compared inside EXPECT_TRUE, which keeps two long reports out of the log.
        EXPECT_EQ(std::count(limited.out.begin(), limited.out.end(), '\n'),
                  std::count(unlimited.out.begin(), unlimited.out.end(), '\n'));
        EXPECT_TRUE(limited.out == unlimited.out) << "the rows differ";
    }
}

// An empty file in the place of FFmpeg's codec library: the module loads
// no more, and the report says that what is installed is unknown.
TEST_F(ReportTest, codecLibrariesThatCannotLoadMakeTheAnswersUnknownAndFailTheRun)
{
    riff::TempDir libraries;
    // The name carries the major version this test was compiled with, the form in which the
    // dynamic loader looks for the library.
    libraries.write("libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR), riff::Bytes{});
    // The loader tries this directory before the system's, finds the right name there and fails on
    // the empty file.
    const ChildSetup broken{std::nullopt, {{"LD_LIBRARY_PATH", libraries.path().string()}}};
    const std::string a = write("a.avi", riff::typicalAvi());
    const std::string expectedMessage = "kinotell-report: cannot load the codec libraries, what is installed is unknown: ";

    ReportRun run = runReport({"--format", "json", dir()}, {}, std::nullopt, broken);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with(expectedMessage)) << run.err;
    EXPECT_NE(run.err.find("libavcodec.so"), std::string::npos) << run.err;
    const QJsonArray rows = parseJsonArray(run.out);
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject row = rows[0].toObject();
    EXPECT_EQ(row["installed"].toString(), "unknown");
    // A null says that the answer is not known, where false would say that the codec is missing. A
    // key left out altogether would not pass as null either.
    EXPECT_TRUE(row["videoSupported"].isNull());
    EXPECT_TRUE(row["audioSupported"].isNull());
    // The file itself was analysed without error. The run fails just because the question of what
    // is installed has no answer.
    EXPECT_EQ(row["result"].toInteger(-1), 0);

    // The other formats say it in their own columns.
    const std::pair<std::vector<std::string>, std::string> formats[] = {
        {{"--format", "csv", dir()}, ",unknown,XVID,"},
        {{dir()}, "unknown     ok"},
    };
    for (const auto& [args, shown] : formats) {
        run = runReport(args, {}, std::nullopt, broken);
        EXPECT_EQ(run.status, 1) << shown;
        EXPECT_NE(run.out.find(shown), std::string::npos) << run.out;
    }

    for (const char* option : {"--video-codecs", "--audio-codecs"}) {
        run = runReport({option}, {}, std::nullopt, broken);
        EXPECT_EQ(run.status, 1) << option;
        // An empty list would read as though no codecs were installed, so nothing may be printed
        // at all.
        EXPECT_EQ(run.out, "") << option;
        EXPECT_TRUE(run.err.starts_with("kinotell-report: cannot list the codecs: cannot load the codec libraries: "))
            << run.err;
    }
}

// A folder of every kind of file the report meets, more of them than the
// readers hold in flight, and the paths to give besides it.
std::vector<std::string> mixedFolder(const riff::TempDir& tmp)
{
    // The video code changes with i modulo 4 and the audio tag with i modulo 3, so the pairs
    // repeat after 12 files and 40 files include every combination.
    const char* videos[] = {"XVID", "DIVX", "MJPG", "ZZZZ"};
    for (int i = 0; i < 40; ++i)
        tmp.write("mixed/film" + std::to_string(i) + ".avi", riff::typicalAvi(videos[i % 4], i % 3 ? 0x0055 : 0x7777));
    tmp.write("mixed/video only.avi", riff::aviFile({riff::videoStreamList(riff::videoHeader("DX50"))}));
    tmp.write("mixed/truncated.avi", truncatedAvi());
    tmp.write("mixed/sub/deeper.AVI", riff::typicalAvi("H264", 0x00FF));
    tmp.write("mixed/notes.avi", riff::Bytes{'n', 'o', 't', 'e', 's'});
    tmp.write("mixed/empty.avi", riff::Bytes{});
    const std::string locked = tmp.write("mixed/locked.avi", riff::typicalAvi()).string();
    std::filesystem::permissions(locked, std::filesystem::perms::none); // unreadable unless root
    const std::string fifo = (tmp.path() / "fifo.avi").string();
    mkfifo(fifo.c_str(), 0600); // never readable as a file, not even for root
    // The folder, the FIFO and a file that does not exist, in this order; the caller picks the
    // missing one by its index.
    return {(tmp.path() / "mixed").string(), fifo, (tmp.path() / "gone.avi").string()};
}

TEST_F(ReportTest, everyJobCountGivesTheBytesAndStatusOfOneAtATime)
{
    const std::vector<std::string> paths = mixedFolder(tmp);
    const std::vector<std::vector<std::string>> formats = {
        {"--format", "table", "-v"}, {"--format", "csv"}, {"--format", "json"}, {"-r", "--format", "json"}};
    for (const auto& format : formats) {
        std::vector<std::string> args = format;
        args.insert(args.end(), paths.begin(), paths.end());
        std::vector<std::string> oneArgs = {"--jobs", "1"};
        oneArgs.insert(oneArgs.end(), args.begin(), args.end());
        // The run with one job is the measure; the parallel runs have to match its status and both
        // its outputs byte for byte.
        const ReportRun one = runReport(oneArgs);
        EXPECT_EQ(one.status, 1);
        // Makes sure that the failing paths took part, since runs that all stopped early could
        // also agree.
        EXPECT_NE(one.err.find("Opening error -1 for " + paths[2] + " : "), std::string::npos);
        for (const char* jobs : {"2", "3", "16", "64"}) {
            SCOPED_TRACE(format.back() + std::string(" --jobs ") + jobs);
            std::vector<std::string> manyArgs = {"--jobs", jobs};
            manyArgs.insert(manyArgs.end(), args.begin(), args.end());
            const ReportRun many = runReport(manyArgs);
            EXPECT_EQ(many.status, one.status);
            EXPECT_EQ(many.out, one.out);
            EXPECT_EQ(many.err, one.err);
        }
    }
    // The first run names no job count and so uses the default.
    EXPECT_EQ(runReport({"--format", "json", paths[0]}).out, runReport({"-j1", "--format", "json", paths[0]}).out)
        << "the default reads in parallel and gives the same report";
}

TEST_F(ReportTest, filesDeletedDuringTheRunNeitherCrashNorHangIt)
{
    constexpr int count = 3000;
    std::vector<std::string> files;
    // Counting from 10000 keeps the numbers equally long, so the names sort in the order they are
    // written.
    for (int i = 0; i < count; ++i)
        files.push_back(write("many/f" + std::to_string(10000 + i) + ".avi", riff::typicalAvi()));
    riff::TempDir outputs;
    const std::string outPath = (outputs.path() / "out").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string many = dir() + "many";
    std::vector<char*> argv{const_cast<char*>(KINOTELL_REPORT_BINARY), const_cast<char*>("--jobs"),
                            const_cast<char*>("8"), const_cast<char*>("--format"), const_cast<char*>("json"),
                            const_cast<char*>(many.c_str()), nullptr};
    pid_t pid = 0;
    // The call returns while the child is still running, so the deletions below overlap with its
    // listing and reading.
    ASSERT_EQ(posix_spawn(&pid, KINOTELL_REPORT_BINARY, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Every other file goes, from the last backwards, while the report reads.
    for (int i = count - 1; i >= 0; i -= 2)
        std::filesystem::remove(files[static_cast<std::size_t>(i)]);

    int wstatus = 0;
    pid_t waited = 0;
    // Polls without blocking every tenth of a second, 600 times at most. A report that hangs is
    // thus noticed after about a minute and the test run is not held up for good.
    for (int tick = 0; tick < 600 && (waited = waitpid(pid, &wstatus, WNOHANG)) == 0; ++tick)
        usleep(100'000);
    if (waited == 0) {
        // The hung child is killed and waited for, so that it does not outlive the test.
        kill(pid, SIGKILL);
        waitpid(pid, &wstatus, 0);
        FAIL() << "the report hung";
    }
    ASSERT_TRUE(WIFEXITED(wstatus)) << "signal " << WTERMSIG(wstatus);
    // Status 1 is right when a file vanished after it was listed and 0 when none did. Which of
    // them comes out depends on timing.
    EXPECT_LE(WEXITSTATUS(wstatus), 1);
    const QJsonArray rows = parseJsonArray(readFile(outPath));
    // 1500 of the 3000 files are never touched and must have their rows. Of the others, those seen
    // before they were deleted may have one too.
    EXPECT_LE(rows.size(), count);
    EXPECT_GE(rows.size(), count / 2);
    for (const auto& row : rows) {
        const QJsonObject o = row.toObject();
        // A row is either a complete analysis or a file that could not be opened; a deleted file
        // may not show up as any other error.
        EXPECT_TRUE(o["result"].toInt() == 0 || o["reason"].toString() == "Error on opening") << o["path"].toString().toStdString();
    }
}

// Runs the binary with standard output on a terminal (a pseudo-terminal in
// raw mode, so that the bytes read are the bytes written).
// Nothing when the system has no pseudo-terminal to give.
std::optional<std::string> runReportOnTerminal(const std::vector<std::string>& args)
{
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return std::nullopt;
    // ptsname returns a buffer of its own that a later call overwrites, so the name is copied at
    // once.
    const std::string slavePath = ptsname(master);
    const int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    tcgetattr(slave, &raw);
    // Without raw mode the terminal would turn each line feed into CR LF on its way, and the text
    // read would not be the text written.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, slave, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The child has no use for the controlling side, which belongs to the test.
    posix_spawn_file_actions_addclose(&actions, master);
    std::vector<char*> argv{const_cast<char*>(KINOTELL_REPORT_BINARY)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, KINOTELL_REPORT_BINARY, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The test's own copy of the child's side must be closed before reading. While it stayed open,
    // the loop below would wait for ever after the child had ended.
    close(slave);
    std::string out;
    char buffer[4096];
    // Reading goes on while the child runs: a terminal buffers little, so a child nobody reads
    // from would stall, and waiting for it first would never end.
    for (ssize_t n; started && (n = read(master, buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n)); // ends with EIO once the child has gone
    if (started)
        waitpid(pid, nullptr, 0);
    close(master);
    return out;
}

// Text that a terminal shows as it is: valid UTF-8 without control
// characters, line ends apart.
bool showsAsItIs(const std::string& text)
{
    // Decoding replaces bytes that are not UTF-8, so the text survives the way there and back
    // unchanged only if it was valid.
    const QString decoded = QString::fromUtf8(text);
    if (decoded.toUtf8().toStdString() != text)
        return false;
    // The category covers the control characters below U+0020, DEL, and U+0080 to U+009F, where
    // U+009B starts a control sequence just as ESC [ does.
    return std::none_of(decoded.begin(), decoded.end(), [](QChar c) {
        return c.category() == QChar::Other_Control && c != u'\n' && c != u'\r';
    });
}

TEST_F(ReportTest, nothingFromAFileReachesATerminalAsAControlSequence)
{
    // The name holds an ESC sequence that sets the title and U+009B in three spellings: as a bare
    // byte, as UTF-8 C2 9B, and as E0 82 9B, an overlong form that a careless decoder also takes
    // for U+009B.
    const std::string name = "evil\x1b]0;title\x07\x9b" "31m\xC2\x9B" "2J\xE0\x82\x9B.avi";
    const std::string path = write(name, riff::typicalAvi("\x9b" "2J\x1b", 0x0055));
    // A file or a pipe gets the exact bytes.
    const auto rows = parseCsv(runReport({"--format", "csv", dir()}).out);
    ASSERT_EQ(rows.size(), 2u);
    const auto column = [&](const std::string& header) {
        return rows[1].at(static_cast<std::size_t>(std::find(rows[0].begin(), rows[0].end(), header) - rows[0].begin()));
    };
    EXPECT_EQ(column("path"), path);
    // The four-character code comes from inside the file and is as untamed as the name. A CSV
    // written to a file must keep its bytes too.
    EXPECT_EQ(column("video_code"), "\x9b" "2J\x1b");

    // Nor through a message about an argument, which a shell pattern may have
    // made from a file name.
    const ReportRun usage = runReport({"--format", "x\x1b[2J\x9b", dir()});
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(usage.err.starts_with("kinotell-report: unknown format 'x?[2J?'")) << usage.err;

    for (const char* format : {"table", "csv", "json"}) {
        const std::optional<std::string> shown = runReportOnTerminal({"-v", "--format", format, dir()});
        if (!shown)
            GTEST_SKIP() << "no pseudo-terminal: " << std::strerror(errno);
        // The readable part of the name must be there; otherwise an empty output would pass the
        // next check.
        EXPECT_NE(shown->find("evil"), std::string::npos) << format << ": " << *shown;
        EXPECT_TRUE(showsAsItIs(*shown)) << format << ": " << *shown;
    }
}

TEST_F(ReportTest, everyFourCharacterCodeInJsonGivesBackItsBytes)
{
    write("a.avi", riff::typicalAvi("dib\xA0", 0x0055));
    const QJsonArray rows = parseJsonArray(runReport({"--format", "json", dir()}).out);
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject o = rows[0].toObject();
    // The first character is the lowest byte: 64, 69, 62 spell dib and A0 is on top.
    const DWORD handler = 0xA0626964; // "dib\xA0"
    EXPECT_EQ(fourccOf(o["streams"].toArray()[0].toObject()["fccHandler"]), handler);
    EXPECT_EQ(fourccOf(o["videoFourCC"]), handler);
    EXPECT_EQ(o["videoFourCC"], o["streams"].toArray()[0].toObject()["fccHandler"]);
}

TEST_F(ReportTest, pathsTheCollationFindsEqualHaveOneOrderWhateverOrderTheyAreNamedIn)
{
    std::vector<std::string> paths;
    // The names come in pairs that the collation may find equal: two bytes that are not UTF-8, a
    // control character present or absent, and an accented letter in its composed and decomposed
    // form.
    for (const char* name : {"caf\xE9.avi", "caf\xE8.avi", "a.avi", "a\x01.avi", "\xC3\xA9.avi", "e\xCC\x81.avi"})
        paths.push_back(write(name, riff::typicalAvi()));
    const auto listed = [](std::vector<std::string> args) {
        args.insert(args.begin(), {"--format", "csv"});
        std::vector<std::string> order;
        // The heading of the path column is taken along as the first entry. It is the same in each
        // run and does not disturb the comparisons.
        for (const auto& row : parseCsv(runReport(args).out))
            order.push_back(row[0]);
        return order;
    };
    const std::vector<std::string> forward = listed(paths);
    EXPECT_EQ(listed({paths.rbegin(), paths.rend()}), forward);
    EXPECT_EQ(listed({dir()}), forward);
    // Each pair the collation alone cannot tell apart stands in byte order.
    const auto at = [&](const std::string& path) { return std::find(forward.begin(), forward.end(), path) - forward.begin(); };
    // In bytes, 0xE8 comes before 0xE9, 0x01 before the dot, 0x2E, and the plain e, 0x65, before
    // 0xC3. Each name written second in its pair therefore stands first.
    EXPECT_LT(at(paths[1]), at(paths[0]));
    EXPECT_LT(at(paths[3]), at(paths[2]));
    EXPECT_LT(at(paths[5]), at(paths[4]));
}

TEST(ReportOrder, collationOrderIsTheOrderOfLstrcmpA)
{
    // Case, accents in both forms, texts the collation alone finds equal,
    // bytes that are not UTF-8, control characters, digits and punctuation.
    std::vector<std::string> texts = {
        "b.avi", "B.avi", "a.avi", "A.avi", "\xC3\xA9.avi", "e\xCC\x81.avi", "e.avi", "E.avi",
        "caf\xE9.avi", "caf\xE8.avi", "a\x01.avi", "", "a", "a.avi", "10.avi", "9.avi", "_x.avi", "-x.avi",
        "x y.avi", "x.y.avi", "/v/a/b.avi", "/v/a.avi", "/v/a b.avi", "\xE6\x97\xA5.avi", "\xFF", "zz", "Zz",
    };
    // A fixed seed gives the same shuffles in each run, so a failure can be repeated.
    std::mt19937 shuffle(7);
    // CollationOrder returns indices, which are turned back into texts here and compared with a
    // plain sort by lstrcmpA. Three shuffles make sure that the result does not come from the
    // order of the input.
    const auto check = [&](std::vector<std::string> list) {
        for (int round = 0; round < 3; ++round) {
            std::shuffle(list.begin(), list.end(), shuffle);
            std::vector<std::string> sorted;
            for (const std::size_t i : CollationOrder(list))
                sorted.push_back(list[i]);
            EXPECT_EQ(sorted, inListOrder(list));
        }
    };
    check(texts);
    // A list long enough to be weighed on two threads, repeats included.
    std::vector<std::string> many;
    // Every seventh round adds the texts unchanged, so the same text occurs many times, and the
    // folder numbers start again after 300. The size is tested between rounds, so the list may end
    // slightly above 40000.
    for (int i = 0; many.size() < 40000; ++i)
        for (const std::string& text : texts)
            many.push_back(i % 7 == 0 ? text : "/v/" + std::to_string(i % 300) + "/" + text);
    check(many);
    // One folder's paths, whose keys share their first bytes and may differ
    // only far on.
    std::vector<std::string> folder;
    // The middles differ in their last letter or in the case of one letter, so a comparison that
    // stopped after a fixed number of bytes would get them wrong.
    for (const std::string& text : texts)
        for (const char* middle : {"", "clip-aaaaaaaaaaaaaaaaaaaa", "clip-aaaaaaaaaaaaaaaaaaab", "clip-Aaaaaaaaaaaaaaaaaaaa"})
            folder.push_back("/videos/holiday/" + std::string(middle) + text);
    check(folder);
}

TEST(ReportInventory, theBinaryListsWhatTheRealBackendHas)
{
    // The list made in this process comes from the same kind of backend the binary uses, so both
    // must see the same FFmpeg libraries.
    FfmpegCodecBackend backend;
    ScopedCodecBackend use(backend);
    struct Case {
        const char* option;
        ReportKind kind;
        std::vector<QString> ids; // codes any FFmpeg build decodes
    };
    const Case cases[] = {
        {"--video-codecs", ReportKind::VideoCodecs, {"MJPG", "XVID"}},
        {"--audio-codecs", ReportKind::AudioCodecs, {"0x0001", "0x0055"}},
    };
    for (const Case& testCase : cases) {
        const ReportRun run = runReport({testCase.option, "--format", "json"});
        EXPECT_EQ(run.status, 0);
        // The binary has to print exactly what FormatInventory returns here, byte for byte.
        EXPECT_EQ(run.out, FormatInventory(testCase.kind, OutputFormat::Json)) << testCase.option;
        const QJsonArray rows = parseJsonArray(run.out);
        for (const QString& id : testCase.ids) {
            // At least one, since several codecs may serve the same code and each has its own row.
            const auto count = std::count_if(rows.begin(), rows.end(),
                                             [&](const QJsonValue& row) { return row.toObject()["Id"].toString() == id; });
            EXPECT_GE(count, 1) << testCase.option << " " << id.toStdString();
        }
        // Without a format option the list comes out as a table.
        EXPECT_EQ(runReport({testCase.option}).out, FormatInventory(testCase.kind, OutputFormat::Table));
    }
}

} // namespace
