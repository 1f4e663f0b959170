// Times what the codec pages do on every visit: ICInfo by index until it
// fails, and acmDriverEnum with every format tag of every driver. The first
// run includes building the backend's tables.

#include "codec_backend.h"
#include "ffmpeg_codec_backend.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Runs both enumerations 51 times against one FFmpeg backend and prints the first time apart from
// the rest. main counts the video codes itself, while CountTags, which acmDriverEnum calls with a
// driver, adds that driver's format tags to tagCount; main has to set it to zero before each
// enumeration. The counts printed at the end are those of the last run.
unsigned tagCount = 0;

BOOL CountTags(HACMDRIVERID hadid, DWORD_PTR, DWORD)
{
    ACMDRIVERDETAILSA driver{};
    driver.cbStruct = sizeof driver;
    acmDriverDetailsA(hadid, &driver, 0);
    HACMDRIVER had = nullptr;
    // A driver that does not open is left out of the count; returning 1 still lets the enumeration
    // go on to the next.
    if (acmDriverOpen(&had, hadid, 0) != MMSYSERR_NOERROR)
        return 1;
    for (DWORD i = 0; i < driver.cFormatTags; ++i) {
        ACMFORMATTAGDETAILSA tag{};
        tag.cbStruct = sizeof tag;
        tag.dwFormatTagIndex = i;
        if (acmFormatTagDetailsA(had, &tag, ACM_FORMATTAGDETAILSF_INDEX) != MMSYSERR_NOERROR)
            break;
        ++tagCount;
    }
    acmDriverClose(had, 0);
    return 1;
}

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1) {
        std::fputs("usage: bench_codec_enumeration\n"
                   "\n"
                   "Times ICInfo by index and acmDriverEnum over every format tag, as the codec\n"
                   "pages do on each visit, against the FFmpeg backend. Takes no options.\n",
                   std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ? stdout : stderr);
        return std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ? 0 : 2;
    }
    FfmpegCodecBackend backend;
    // Declared after backend, so it is destroyed first, while the backend still exists.
    ScopedCodecBackend use(backend);

    std::vector<double> runs;
    unsigned codes = 0;
    for (int run = 0; run < 51; ++run) {
        const auto start = Clock::now();
        ICINFO compressor{};
        codes = 0;
        // Codes end at the first index that fails: if 0 to 11 succeed, codes stops at 12.
        while (ICInfo(ICTYPE_VIDEO, codes, &compressor) != 0)
            ++codes;
        tagCount = 0;
        acmDriverEnum(CountTags, 0, 0);
        runs.push_back(Milliseconds(Clock::now() - start));
    }
    const double first = runs.front();
    std::vector<double> rest(runs.begin() + 1, runs.end());
    std::sort(rest.begin(), rest.end());
    std::printf("video codes listed: %u\naudio format tags listed: %u\n", codes, tagCount);
    std::printf("first full enumeration (tables built): %.3f ms\n", first);
    // Of the 50 sorted later runs this takes element 25, the upper of the two middle ones.
    std::printf("later enumerations: median %.3f ms, worst %.3f ms\n", rest[rest.size() / 2], rest.back());
    return 0;
}
