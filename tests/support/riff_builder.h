#pragma once
// A tiny RIFF builder for test fixtures: AVI bytes are made in the test,
// a few dozen bytes per case, never committed as binaries.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace riff {

using Bytes = std::vector<std::uint8_t>;

Bytes le16(std::uint16_t v);
Bytes le32(std::uint32_t v);
Bytes fourcc(std::string_view code); // exactly 4 characters, stored as written
Bytes cat(std::initializer_list<Bytes> parts);
Bytes repeat(std::uint8_t byte, std::size_t count);

// id, size, data; no pad byte after odd sizes. size defaults to data.size().
Bytes chunk(std::string_view id, const Bytes& data);
Bytes chunkWithSize(std::string_view id, std::uint32_t size, const Bytes& data);
// id, size, data and, after odd-sized data, the pad byte that RIFF asks for.
Bytes paddedChunk(std::string_view id, const Bytes& data);
// "LIST", size, list type, children.
Bytes list(std::string_view listType, std::initializer_list<Bytes> children);
// "RIFF", size (file length - 8 unless given), form type, children.
Bytes riffFile(std::string_view form, std::initializer_list<Bytes> children);
Bytes riffFileWithSize(std::string_view form, std::uint32_t riffSize, std::initializer_list<Bytes> children);

struct StreamHeader {
    std::string type = "vids";
    std::string handler = "XVID"; // 4 bytes; shorter texts are padded with zero bytes
    std::uint32_t flags = 0;
    std::uint16_t priority = 0;
    std::uint16_t language = 0;
    std::uint32_t initialFrames = 0;
    std::uint32_t scale = 1;
    std::uint32_t rate = 25;
    std::uint32_t start = 0;
    std::uint32_t length = 250;
    std::uint32_t suggestedBufferSize = 0;
    std::uint32_t quality = 0xFFFFFFFF;
    std::uint32_t sampleSize = 0;
    std::uint16_t left = 0, top = 0, right = 320, bottom = 240;
};
Bytes strhData(const StreamHeader& h); // the 56 bytes of a stream header's data

struct WaveFormat {
    std::uint16_t formatTag = 0x0055;
    std::uint16_t channels = 2;
    std::uint32_t samplesPerSec = 44100;
    std::uint32_t avgBytesPerSec = 16000;
    std::uint16_t blockAlign = 1;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t cbSize = 0;
};
Bytes waveFormatData(const WaveFormat& w);             // 18 bytes
Bytes bitmapInfoData(std::uint32_t width, std::uint32_t height, std::string_view compression); // 40 bytes

StreamHeader videoHeader(std::string_view handler = "XVID");
StreamHeader audioHeader(); // "auds", scale 1152, rate 44100 (MP3-like)

// "LIST" "strl" holding strh and strf.
Bytes videoStreamList(const StreamHeader& h);
Bytes audioStreamList(const StreamHeader& h, const WaveFormat& w);
// "LIST" "strl" holding strh, strf with the given format (padded when odd),
// then any further chunks, as a writer lays them out.
Bytes streamList(const StreamHeader& h, const Bytes& format, std::initializer_list<Bytes> more = {});

// A complete small AVI: hdrl (avih, the stream lists), then a movi list
// with a few bytes of frame data.
Bytes aviFile(std::initializer_list<Bytes> streamLists);
Bytes typicalAvi(std::string_view videoHandler = "XVID", std::uint16_t audioTag = 0x0055);

// A directory removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return dir_; }
    // Writes bytes to a file below the directory (parents created); returns its path.
    std::filesystem::path write(const std::string& relativePath, const Bytes& bytes) const;

private:
    std::filesystem::path dir_;
};

} // namespace riff
