// Writes the starting corpus of fuzz_report_formats: a flag byte, a file
// name and small AVI files of the shapes the report's tests use, one input
// each, into the directory given.

#include "riff_builder.h"
#include "seed_files.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace riff;

namespace {

// The input for a file of this name and contents; verbose asks for the
// details lines in the table.
Bytes Input(const std::string& name, const Bytes& contents, bool verbose)
{
    Bytes input{static_cast<std::uint8_t>((name.size() & 0x3F) << 1 | (verbose ? 1 : 0))};
    input.insert(input.end(), name.begin(), name.end());
    input.insert(input.end(), contents.begin(), contents.end());
    return input;
}

} // namespace

int main(int argc, char** argv)
{
    Bytes incomplete = typicalAvi("XVID", 0x0001);
    incomplete.resize(incomplete.size() - 20);
    const Bytes videoOnly = aviFile({videoStreamList(videoHeader("DIV3"))});
    // The stream headers at the end of the reader's 12288-byte window, the
    // audio format cut by it.
    const Bytes streams = list("hdrl", {videoStreamList(videoHeader("XVID")), audioStreamList(audioHeader(), {})});
    const std::size_t junk = 12288 + 10 - riffFile("AVI ", {chunk("JUNK", {}), streams}).size();
    const Bytes windowEnd = riffFile("AVI ", {chunk("JUNK", repeat(0, junk)), streams});

    const std::vector<Seed> seeds = {
        {"typical", Input("a.avi", typicalAvi(), true)},
        {"hostile-name", Input("e\x1b[31m\x9b\xC2\x9B,\"q\"\r\n.avi", typicalAvi("dib\xA0", 0x0055), true)},
        {"latin1-name", Input("caf\xE9.avi", videoOnly, false)},
        {"incomplete", Input("short.avi", incomplete, true)},
        {"not-riff", Input("text.avi", Bytes{'n', 'o', 't', ' ', 'a', 'v', 'i'}, false)},
        {"pcm", Input("pcm.avi", typicalAvi("dib ", 0x0001), true)},
        {"zero-handler", Input("z.avi", typicalAvi(std::string(4, '\0'), 0x0055), false)},
        {"window-end", Input("w.avi", windowEnd, true)},
    };
    return WriteSeedFiles(argc, argv, seeds);
}
