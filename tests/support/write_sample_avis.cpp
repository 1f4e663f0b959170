// Writes a small folder of AVI files with varied codecs, for the README's
// screenshots and report lines (dist/make-screenshots): the headers only,
// as the test fixtures are, with a few bytes of frame data.

#include "riff_builder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Gives the same code and picture size to the stream header and its format. The rate stays at the
// default 25 a second, so 9000 frames make a film of 6 minutes. The audio length and the main AVI
// header keep their fixture values.
riff::Bytes Film(const char* video, std::uint32_t width, std::uint32_t height, std::uint32_t frames,
                 std::uint16_t audioTag, std::uint16_t channels)
{
    riff::StreamHeader v = riff::videoHeader(video);
    v.length = frames;
    // The header's rectangle has 16-bit sides, so width and height must stay within 65535.
    v.right = static_cast<std::uint16_t>(width);
    v.bottom = static_cast<std::uint16_t>(height);
    const riff::Bytes videoList = riff::streamList(v, riff::bitmapInfoData(width, height, video));
    riff::WaveFormat w;
    w.formatTag = audioTag;
    w.channels = channels;
    return riff::aviFile({videoList, riff::audioStreamList(riff::audioHeader(), w)});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: write_sample_avis DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    // Every film is built in memory before the first is written, so a codec code longer than 4
    // characters throws before any file is made.
    const struct {
        const char* name;
        riff::Bytes bytes;
    } films[] = {
        {"holiday.avi", Film("XVID", 640, 480, 9000, 0x0055, 2)},
        {"interview.avi", Film("DIV3", 512, 384, 45000, 0x2000, 6)},
        {"lecture.avi", Film("MP42", 352, 288, 90000, 0x0070, 1)},
        {"old capture.avi", Film("CVID", 320, 240, 1500, 0x0001, 1)},
        {"trailer.avi", Film("H264", 1280, 720, 3600, 0x00FF, 2)},
        {"vdolive demo.avi", Film("VDOM", 176, 144, 600, 0x0074, 1)},
        {"webcam.avi", Film("VIFP", 320, 240, 4500, 0x0011, 1)},
    };
    for (const auto& film : films) {
        std::ofstream out(dir / film.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(film.bytes.data()), static_cast<std::streamsize>(film.bytes.size()));
        // Also catches a file that could not be opened. Films written before it stay in the
        // directory.
        if (!out) {
            std::fprintf(stderr, "write_sample_avis: cannot write %s\n", (dir / film.name).string().c_str());
            return 1;
        }
    }
    return 0;
}
