/*
 * Writes the small AVI files the Windows benchmarks read, runs another program against the clock
 * and reduces the run times to a median with its extremes. A benchmark fills a folder through
 * WriteFolder, gives a command to TimeRun once for each run and hands the collected seconds to
 * SpreadOf. Failures end the process here, with status 2 for a bad option value and 1 for a file
 * or run that failed, so callers get no error to test.
 */
#include "bench_windows_support.h"

#include "riff_builder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include <fcntl.h>
#include <io.h>
#include <process.h>

namespace bench_windows {

namespace fs = std::filesystem;

int Positive(const char* program, const char* name, const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Text without digits leaves end at text, and 12x leaves it on the x; both are refused. The
    // upper limit keeps the cast to int exact.
    if (end == text || *end != '\0' || value <= 0 || value > 10000000) {
        std::fprintf(stderr, "%s: %s wants a positive number, not %s\n", program, name, text);
        std::exit(2);
    }
    return static_cast<int>(value);
}

namespace {

std::vector<riff::Bytes> ValidFiles()
{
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
        riff::typicalAvi("cvid", 0x0002),
        riff::aviFile({riff::videoStreamList(riff::videoHeader("mrle")), riff::audioStreamList(riff::audioHeader(), pcm)}),
        riff::typicalAvi("msvc", 0x0011),
        riff::typicalAvi("ZZZZ", 0x7777), // known to nobody
    };
}

void WriteFile(const fs::path& path, const riff::Bytes& bytes)
{
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        std::exit(1);
    }
    std::fclose(file);
}

} // namespace

void WriteFolder(const fs::path& dir, int count, bool valid)
{
    fs::create_directories(dir);
    const auto existing = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    if (existing == count)
        return;
    const std::vector<riff::Bytes> kinds = ValidFiles();
    for (int i = 0; i < count; ++i) {
        // The kinds repeat in order: with eight of them, film-000009 takes the one at index 1.
        riff::Bytes bytes = kinds[static_cast<std::size_t>(i) % kinds.size()];
        if (!valid)
            std::fill(bytes.begin(), bytes.begin() + 4, 'X'); // "Not a RIFF file"
        char name[32];
        std::snprintf(name, sizeof name, "film-%06d.avi", i);
        WriteFile(dir / name, bytes);
    }
}

double TimeRun(const std::vector<std::string>& command)
{
    std::vector<const char*> argv;
    for (const std::string& arg : command)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    // Text still buffered would otherwise be flushed once descriptors 1 and 2 point at NUL, and be
    // lost.
    std::fflush(stdout);
    std::fflush(stderr);
    const int nul = _open("NUL", _O_WRONLY);
    const int out = _dup(1);
    const int err = _dup(2);
    _dup2(nul, 1);
    _dup2(nul, 2);
    const auto start = std::chrono::steady_clock::now();
    const intptr_t status = _spawnv(_P_WAIT, argv[0], argv.data());
    const auto end = std::chrono::steady_clock::now();
    // The descriptors are put back before the status is judged, so that the message below reaches
    // the real stderr. A negative status means the program could not be started.
    _dup2(out, 1);
    _dup2(err, 2);
    _close(out);
    _close(err);
    _close(nul);
    if (status < 0 || status > 1) {
        std::fprintf(stderr, "%s ended with status %d\n", argv[0], static_cast<int>(status));
        std::exit(1);
    }
    return std::chrono::duration<double>(end - start).count();
}

Spread SpreadOf(std::vector<double> times)
{
    // times must hold at least one value. Sorted 1, 2, 4, 9 give the median (2 + 4) / 2 = 3.
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    return {median, times.front(), times.back()};
}

} // namespace bench_windows
