// Writes the starting corpus of fuzz_avi_headers: small AVI files of the
// shapes the reader's tests build, and a few that reach the end of the
// 12288-byte window or go past it, one file each, into the directory given.

#include "riff_builder.h"
#include "seed_files.h"

#include <vector>

using namespace riff;

int main(int argc, char** argv)
{
    const Bytes pcm = waveFormatData({});
    Bytes oddFormat = pcm;
    oddFormat.push_back(0);
    const Bytes audioStrh = chunk("strh", strhData(audioHeader()));
    const Bytes video = videoStreamList(videoHeader());
    const Bytes audio = audioStreamList(audioHeader(), {});
    const Bytes movi = list("movi", {chunk("00dc", repeat(0xAB, 16))});

    const Bytes mpeg4Format = cat({bitmapInfoData(320, 240, "FMP4"), repeat(0x01, 47)});
    StreamHeader emptyFrame = videoHeader("FMP4");
    emptyFrame.right = 0;
    emptyFrame.bottom = 0;
    const Bytes topDownFormat = bitmapInfoData(160, static_cast<std::uint32_t>(-120), "FMP4");
    const Bytes titled = streamList(videoHeader(), bitmapInfoData(320, 240, "XVID"),
        {paddedChunk("strn", cat({fourcc("Main"), repeat(0, 1)}))});

    Bytes truncated = typicalAvi();
    truncated.resize(truncated.size() / 2);

    // Stream headers pushed by a JUNK chunk to the end of the 12288-byte
    // window: the audio format ending exactly at it, and cut by it.
    const auto atWindowEnd = [&](std::size_t past) {
        const Bytes streams = list("hdrl", {video, audio});
        const std::size_t junk = 12288 + past - riffFile("AVI ", {chunk("JUNK", {}), streams}).size();
        return riffFile("AVI ", {chunk("JUNK", repeat(0, junk)), streams, movi});
    };
    // A file longer than the window, its stream headers at the start.
    Bytes longFile = typicalAvi();
    longFile.resize(16000, 0x5A);

    const std::vector<Seed> seeds = {
        {"typical", typicalAvi()},
        {"video-only", aviFile({video})},
        {"four-streams", aviFile({video, audio, audio, audio})},
        {"odd-format", riffFile("AVI ", {list("hdrl", {list("strl", {audioStrh, chunk("strf", oddFormat)}), audio})})},
        {"strd", riffFile("AVI ", {list("strl", {audioStrh, chunk("strd", repeat(0x22, 12)), chunk("strf", pcm)})})},
        {"movi-first", riffFile("AVI ", {movi, list("hdrl", {video})})},
        {"strh-size-ffffffff", riffFile("AVI ", {chunkWithSize("strh", 0xFFFFFFFF, strhData(audioHeader()))})},
        {"strf-size-ffffffff", riffFile("AVI ", {audioStrh, chunkWithSize("strf", 0xFFFFFFFF, pcm)})},
        {"odd-video-format-padded", aviFile({streamList(videoHeader("FMP4"), mpeg4Format), audio})},
        {"odd-title-padded", aviFile({titled, audio})},
        {"empty-frame-top-down", aviFile({streamList(emptyFrame, topDownFormat), audio})},
        {"junk-off-grid", riffFile("AVI ", {chunk("JUNK", repeat(0, 2)), list("hdrl", {video, audio}), movi})},
        {"truncated", truncated},
        {"wave", riffFile("WAVE", {chunk("fmt ", pcm)})},
        {"riff-header-only", riffFile("AVI ", {})},
        {"window-end", atWindowEnd(0)},
        {"window-cuts-format", atWindowEnd(10)},
        {"longer-than-window", longFile},
    };
    return WriteSeedFiles(argc, argv, seeds);
}
