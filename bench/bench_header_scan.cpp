// The header scan alone, over a window already in memory: files whose
// header lists carry 10 KB of padding, which the scan walks before it
// reaches "movi". Prints nanoseconds per scan and megabytes per second.

#include "avi_header_parser.h"
#include "riff_builder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

using namespace riff;

namespace {

constexpr std::size_t paddingBytes = 10240;

Bytes FileWithPadding(const Bytes& padding)
{
    WaveFormat w;
    return aviFile({videoStreamList(videoHeader()), chunk("JUNK", padding), audioStreamList(audioHeader(), w)});
}

// Median nanoseconds per scan over several runs of many scans each.
double NanosecondsPerScan(const Bytes& bytes)
{
    const std::span<const std::uint8_t> window(bytes.data(), std::min(bytes.size(), aviHeaderWindowSize));
    constexpr int scansPerRun = 20000;
    std::vector<double> runs;
    long sink = 0;
    for (int run = 0; run < 7; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < scansPerRun; ++i) {
            AviInfo record{};
            sink += ParseAviHeaderWindow(window, bytes.size(), record).result + record.audioStreamCount;
        }
        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
        runs.push_back(took.count() / scansPerRun);
    }
    if (sink != 7L * scansPerRun)
        std::fprintf(stderr, "unexpected scan result (%ld)\n", sink);
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

} // namespace

int main()
{
    std::mt19937 random(14);
    Bytes noise(paddingBytes);
    for (auto& b : noise)
        b = static_cast<std::uint8_t>(random());

    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"10 KB of zero bytes", FileWithPadding(repeat(0, paddingBytes))},
        {"10 KB of random bytes", FileWithPadding(noise)},
        {"10 KB of 's' bytes", FileWithPadding(repeat('s', paddingBytes))},
    };
    std::printf("header scan, %zu-byte window, median of 7 runs\n", aviHeaderWindowSize);
    for (const Case& c : cases) {
        const double ns = NanosecondsPerScan(c.bytes);
        std::printf("%-24s %8.0f ns per scan  %8.0f MB/s\n", c.name, ns, static_cast<double>(c.bytes.size()) / ns * 1e3);
    }
    return 0;
}
