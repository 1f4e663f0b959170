/*
 * Builds RIFF and AVI bytes from the inside out by plain concatenation. Integer and four-character
 * helpers give fixed-size pieces, cat and joined string them together, and the chunk functions put
 * an id and a size in front. Sizes are taken from the finished body, so inner parts must be
 * complete before an outer one is wrapped round them. TempDir puts such bytes on disk and clears
 * them away afterwards.
 */
#include "riff_builder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace riff {

Bytes le16(std::uint16_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}

Bytes le32(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
        static_cast<std::uint8_t>(v >> 24)};
}

Bytes fourcc(std::string_view code)
{
    if (code.size() > 4)
        throw std::invalid_argument("four-character code longer than 4");
    Bytes out(code.begin(), code.end());
    // A shorter code is filled with zero bytes, not blanks, so "DIB" and "DIB " give different
    // bytes.
    out.resize(4, 0);
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes repeat(std::uint8_t byte, std::size_t count)
{
    return Bytes(count, byte);
}

Bytes chunkWithSize(std::string_view id, std::uint32_t size, const Bytes& data)
{
    // The size is not checked against data, so a test can declare 100 bytes and supply 10.
    return cat({fourcc(id), le32(size), data});
}

Bytes chunk(std::string_view id, const Bytes& data)
{
    return chunkWithSize(id, static_cast<std::uint32_t>(data.size()), data);
}

Bytes paddedChunk(std::string_view id, const Bytes& data)
{
    Bytes out = chunk(id, data);
    // The pad byte comes after the size was written: 19 bytes of data still declare 19 but take up
    // 8 + 20 = 28.
    if (data.size() % 2 != 0)
        out.push_back(0);
    return out;
}

static Bytes joined(std::initializer_list<Bytes> children)
{
    Bytes body;
    for (const auto& c : children)
        body.insert(body.end(), c.begin(), c.end());
    return body;
}

Bytes list(std::string_view listType, std::initializer_list<Bytes> children)
{
    // The list type counts towards the size: one child of 10 bytes gives 14.
    Bytes body = cat({fourcc(listType), joined(children)});
    return chunk("LIST", body);
}

Bytes riffFileWithSize(std::string_view form, std::uint32_t riffSize, std::initializer_list<Bytes> children)
{
    return cat({fourcc("RIFF"), le32(riffSize), fourcc(form), joined(children)});
}

Bytes riffFile(std::string_view form, std::initializer_list<Bytes> children)
{
    Bytes body = joined(children);
    // The 4 added are the form type, which the RIFF size counts, unlike the 8 bytes of "RIFF" and
    // the size itself: 100 bytes of children give 104 in a file of 112.
    return riffFileWithSize(form, static_cast<std::uint32_t>(body.size() + 4), {body});
}

Bytes strhData(const StreamHeader& h)
{
    return cat({fourcc(h.type), fourcc(h.handler), le32(h.flags), le16(h.priority), le16(h.language),
        le32(h.initialFrames), le32(h.scale), le32(h.rate), le32(h.start), le32(h.length),
        le32(h.suggestedBufferSize), le32(h.quality), le32(h.sampleSize), le16(h.left), le16(h.top), le16(h.right),
        le16(h.bottom)});
}

Bytes waveFormatData(const WaveFormat& w)
{
    return cat({le16(w.formatTag), le16(w.channels), le32(w.samplesPerSec), le32(w.avgBytesPerSec),
        le16(w.blockAlign), le16(w.bitsPerSample), le16(w.cbSize)});
}

Bytes bitmapInfoData(std::uint32_t width, std::uint32_t height, std::string_view compression)
{
    // The first 40 is the structure's own size. At 24 bits, or 3 bytes, a pixel, 320 by 240 gives
    // an image size of 230400.
    return cat({le32(40), le32(width), le32(height), le16(1), le16(24), fourcc(compression), le32(width * height * 3),
        le32(0), le32(0), le32(0), le32(0)});
}

StreamHeader videoHeader(std::string_view handler)
{
    StreamHeader h;
    h.handler = std::string(handler);
    return h;
}

StreamHeader audioHeader()
{
    StreamHeader h;
    h.type = "auds";
    h.handler = std::string("\0\0\0\0", 4);
    // 383 blocks of 1152 samples at 44100 a second last about 10 seconds, like the default video's
    // 250 frames at 25.
    h.scale = 1152;
    h.rate = 44100;
    h.length = 383;
    h.sampleSize = 0;
    h.right = 0;
    h.bottom = 0;
    return h;
}

Bytes videoStreamList(const StreamHeader& h)
{
    return list("strl", {chunk("strh", strhData(h)), chunk("strf", bitmapInfoData(h.right, h.bottom, h.handler))});
}

Bytes audioStreamList(const StreamHeader& h, const WaveFormat& w)
{
    return list("strl", {chunk("strh", strhData(h)), chunk("strf", waveFormatData(w))});
}

Bytes streamList(const StreamHeader& h, const Bytes& format, std::initializer_list<Bytes> more)
{
    // Uses chunk rather than list because more is itself a list, to be joined first. The LIST size
    // includes a pad byte after strf.
    return chunk("LIST", cat({fourcc("strl"), chunk("strh", strhData(h)), paddedChunk("strf", format), joined(more)}));
}

Bytes aviFile(std::initializer_list<Bytes> streamLists)
{
    // Only the stream count varies here; the 250 frames and 320 by 240 stay the same whatever the
    // stream headers say.
    Bytes avih = chunk("avih", cat({le32(40000), le32(0), le32(0), le32(0x10), le32(250), le32(0),
                                       le32(static_cast<std::uint32_t>(streamLists.size())), le32(0), le32(320),
                                       le32(240), repeat(0, 16)}));
    Bytes hdrlBody = cat({fourcc("hdrl"), avih, joined(streamLists)});
    Bytes hdrl = chunk("LIST", hdrlBody);
    Bytes movi = list("movi", {chunk("00dc", repeat(0xAB, 16))});
    return riffFile("AVI ", {hdrl, movi});
}

Bytes typicalAvi(std::string_view videoHandler, std::uint16_t audioTag)
{
    WaveFormat w;
    w.formatTag = audioTag;
    return aviFile({videoStreamList(videoHeader(videoHandler)), audioStreamList(audioHeader(), w)});
}

TempDir::TempDir()
{
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device random;
    // A name already taken leads to another random one. Other failures, such as a base that cannot
    // be written to, are retried too and end in the throw.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "kinotell-test-%08x", static_cast<unsigned>(random()));
        std::error_code ec;
        if (std::filesystem::create_directory(base / name, ec)) { // false when it exists already
            dir_ = base / name;
            std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir()
{
    std::error_code ec;
    // A test may have taken rights away, and without them remove_all could not empty the
    // directory. Only this top level is restored, not directories below it.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
}

std::filesystem::path TempDir::write(const std::string& relativePath, const Bytes& bytes) const
{
    auto p = dir_ / relativePath;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + p.string());
    return p;
}

} // namespace riff
