/*
 * Runs other programs with their noise discarded, and condenses repeated timings into a median
 * with its range. A benchmark collects RunQuiet's seconds over several runs and hands the vector
 * to SpreadOf. WriteAviFiles fills a folder by cycling through files that Fixtures builds in
 * memory. The option parsers end the process with status 2 on bad input, so a caller that gets a
 * value back can use it unchecked.
 */
#include "bench_support.h"

#include "riff_builder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace bench {

namespace {

// The position in this list decides which file gets which content: film-000007.avi is the
// video-only one, and film-000008.avi starts again with XVID.
std::vector<riff::Bytes> Fixtures()
{
    // The fields agree with each other: 4 bytes a frame at 44100 frames a second make 176400 bytes
    // a second.
    riff::WaveFormat pcm;
    pcm.formatTag = 0x0001;
    pcm.avgBytesPerSec = 176400;
    pcm.blockAlign = 4;
    pcm.bitsPerSample = 16;
    return {
        riff::typicalAvi("XVID", 0x0055),
        riff::typicalAvi("DIVX", 0x2000),
        riff::aviFile({riff::videoStreamList(riff::videoHeader("MJPG")), riff::audioStreamList(riff::audioHeader(), pcm)}),
        riff::typicalAvi("H264", 0x00FF),
        riff::typicalAvi("xvid", 0x0161),
        riff::typicalAvi("cvid", 0x0002),
        riff::typicalAvi("ZZZZ", 0x7777), // known to nobody
        riff::aviFile({riff::videoStreamList(riff::videoHeader("DX50"))}), // video only: a failing file
    };
}

} // namespace

Measure RunQuiet(const std::vector<std::string>& command, bool captureOutput)
{
    // A writable array, because mkstemp replaces the X's in place; the finished name is needed
    // again to read and unlink the file.
    char outputName[] = "/tmp/kinotell-bench-out-XXXXXX";
    int outputFd = -1;
    if (captureOutput)
        outputFd = mkstemp(outputName);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    // The spawn call finds the end of the arguments by this null. The pointers borrow from
    // command, which outlives the child.
    argv.push_back(nullptr);

    Measure measure;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // When the spawn reports an error, status keeps its -1 and the CPU and memory figures stay
    // zero.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        // wait4 rather than waitpid, since it also hands back the resource usage of this one
        // child.
        wait4(pid, &status, 0, &usage);
        // A child killed by a signal is reported as a shell would: signal 11 gives 139.
        measure.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        measure.maxRssKb = usage.ru_maxrss;
        measure.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    // The clock stops before the output is read back, so that reading is not counted.
    measure.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (outputFd >= 0) {
        close(outputFd);
        // Reopened by name to read from the start: outputFd shares its file offset with the child,
        // which left it at the end of what it wrote.
        std::ifstream in(outputName);
        std::ostringstream text;
        text << in.rdbuf();
        measure.output = text.str();
        unlink(outputName);
    }
    return measure;
}

// Takes a copy, so sorting leaves the caller's runs in their order. An even count averages the
// middle two: 4, 1, 3, 2 gives 2.5.
Spread SpreadOf(std::vector<double> seconds)
{
    if (seconds.empty())
        return {};
    std::sort(seconds.begin(), seconds.end());
    const std::size_t n = seconds.size();
    const double median = n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
    return {median, seconds.front(), seconds.back()};
}

std::size_t AviFileKinds()
{
    return Fixtures().size();
}

void WriteAviFiles(const std::filesystem::path& dir, std::size_t count)
{
    std::filesystem::create_directories(dir);
    const std::vector<riff::Bytes> sources = Fixtures();
    for (std::size_t i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "film-%06zu.avi", i);
        const riff::Bytes& bytes = sources[i % sources.size()];
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

bool OnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "";
    // Each pass tries one entry: "/bin:/usr/bin" is cut at 4 and then, with no colon left, at its
    // length 13; start becomes 14 and the loop ends.
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

int PositiveArgument(const char* program, const char* name, const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Refuses text without digits, trailing characters as in "12x", and anything outside 1 to
    // 10000000. The upper bound also makes the cast to int lossless.
    if (end == text || *end || value <= 0 || value > 10'000'000) {
        std::fprintf(stderr, "%s: bad value for %s: %s\n", program, name, text);
        std::exit(2);
    }
    return static_cast<int>(value);
}

std::vector<int> PositiveListArgument(const char* program, const char* name, const char* text)
{
    std::vector<int> values;
    std::string item;
    std::istringstream list(text);
    while (std::getline(list, item, ','))
        values.push_back(PositiveArgument(program, name, item.c_str()));
    // An empty text yields no items, so it is passed on as a bad value, which prints the message
    // and exits.
    if (values.empty())
        PositiveArgument(program, name, "");
    return values;
}

} // namespace bench
