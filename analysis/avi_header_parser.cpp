#include "avi_header_parser.h"

#include "byte_window.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

constexpr FOURCC riffTag = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC aviTag = mmioFOURCC('A', 'V', 'I', ' ');
constexpr FOURCC audsTag = mmioFOURCC('a', 'u', 'd', 's');
constexpr FOURCC vidsTag = mmioFOURCC('v', 'i', 'd', 's');
// The two identifiers the scan searches the bytes for.
constexpr std::string_view strhId = "strh";
constexpr std::string_view moviId = "movi";

// Where a four-letter tag next stands at or after from, or npos. memchr
// finds the candidates for its first letter, which on ordinary padding
// (zeros, random bytes) leaves nearly every byte to the library's fast
// search. Padding dense with that letter would stop memchr at every byte,
// so once candidates come more often than one in 64 bytes the rest is
// compared at every byte in one plain loop.
std::size_t FindTag(std::span<const std::uint8_t> window, std::string_view tag, std::size_t from)
{
    const std::uint8_t* bytes = window.data();
    const std::size_t n = window.size();
    std::size_t i = from;
    for (std::size_t misses = 0; misses < 16 + (i - from) / 64; ++misses) {
        if (i >= n)
            return std::string_view::npos;
        const void* hit = std::memchr(bytes + i, tag[0], n - i);
        if (hit == nullptr)
            return std::string_view::npos;
        const auto pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - bytes);
        if (n - pos < 4)
            return std::string_view::npos;
        if (std::memcmp(bytes + pos, tag.data(), 4) == 0)
            return pos;
        i = pos + 1;
    }
    for (; i + 4 <= n; ++i)
        if (std::memcmp(bytes + i, tag.data(), 4) == 0)
            return i;
    return std::string_view::npos;
}

constexpr std::size_t scanStart = 12;
constexpr std::size_t streamHeaderBytes = 56;
constexpr std::size_t maxStreams = 3;

// A stream header's data is cut to 56 bytes; fields it does not cover stay zero.
StreamInfo DecodeStreamHeader(std::span<const std::uint8_t> data)
{
    std::array<std::uint8_t, streamHeaderBytes> raw{};
    std::copy_n(data.begin(), std::min(data.size(), raw.size()), raw.begin());
    const ByteWindow h(raw);

    StreamInfo s{};
    s.fccType = h.le32(0);
    s.fccHandler = h.le32(4);
    s.dwFlags = h.le32(8);
    s.wPriority = h.le16(12);
    s.wLanguage = h.le16(14);
    s.dwInitialFrames = h.le32(16);
    s.dwScale = h.le32(20);
    s.dwRate = h.le32(24);
    s.dwStart = h.le32(28);
    s.dwLength = h.le32(32);
    s.dwSuggestedBufferSize = h.le32(36);
    s.dwQuality = h.le32(40);
    s.dwSampleSize = h.le32(44);
    s.rcFrame.left = h.le16(48);
    s.rcFrame.top = static_cast<std::int16_t>(h.le16(50));
    s.rcFrame.right = h.le16(52);
    s.rcFrame.bottom = static_cast<std::int16_t>(h.le16(54));
    return s;
}

// The first 18 bytes of a format, as they stand; a shorter one leaves the rest zero.
WAVEFORMATEX CopyWaveFormat(std::span<const std::uint8_t> data)
{
    WAVEFORMATEX w{};
    if (!data.empty())
        std::memcpy(&w, data.data(), std::min(data.size(), sizeof w));
    return w;
}

// The width and height of a bitmap header, when its first 12 bytes are there.
BitmapFrameSize ReadBitmapFrameSize(const ByteWindow& w, std::size_t formatData, std::uint32_t formatSize)
{
    constexpr std::size_t sizeFieldsEnd = 12;
    if (formatSize < sizeFieldsEnd || !w.holds(formatData, sizeFieldsEnd))
        return {};
    return {1, static_cast<LONG>(w.le32(formatData + 4)), static_cast<LONG>(w.le32(formatData + 8))};
}

} // namespace

const char* AviHeaderReasonText(int result)
{
    switch (result) {
    case aviErrorOnOpening: return "Error on opening";
    case aviFileTooSmall: return "File too small";
    case aviNotRiff: return "Not a RIFF file";
    case aviNotAvi: return "Not an AVI file";
    case aviNoStreams: return "No streams";
    default: return "";
    }
}

AviSignatureCheck CheckAviSignatures(std::span<const std::uint8_t> window, std::uint64_t fileLength)
{
    const ByteWindow w(window);
    if (w.size() == 0)
        return {aviFileTooSmall, false};
    if (!w.tagAt(0, riffTag))
        return {aviNotRiff, false};
    // A size field cut off by the end of a tiny file reads as 0; its length is below 8 anyway.
    const bool incomplete = fileLength < std::uint64_t{w.le32(4)} + 8;
    if (!w.tagAt(8, aviTag))
        return {aviNotAvi, incomplete};
    return {aviHeadersOk, incomplete};
}

int ScanStreamHeaders(std::span<const std::uint8_t> window, AviInfo& record)
{
    const ByteWindow w(window);
    const std::size_t n = w.size();
    std::size_t found = 0;

    // Identifiers are looked for at every byte, not by walking the RIFF
    // lists: a writer that pads odd-sized chunks, and one that does not,
    // both have their stream headers found. Sizes are used as stored. The
    // next "movi" stays valid until the scan moves past it, so that each
    // byte is searched about once.
    std::size_t nextStrh = FindTag(window, strhId, scanStart);
    std::size_t nextMovi = FindTag(window, moviId, scanStart);
    while (nextStrh < nextMovi) {
        const std::size_t pos = nextStrh;
        // A header is seen when its size and at least one byte of its data
        // lie within the window; a cut one keeps the part read.
        if (!w.holds(pos, 9))
            break;
        const std::uint32_t headerSize = w.le32(pos + 4);
        const std::size_t headerData = pos + 8;
        const bool recorded = found < maxStreams;
        bool audio = false;
        bool video = false;
        if (recorded) {
            record.streams[found]
                = DecodeStreamHeader(w.upTo(headerData, std::min<std::size_t>(headerSize, streamHeaderBytes)));
            audio = record.streams[found].fccType == audsTag;
            video = found == 0 && record.streams[found].fccType == vidsTag;
            if (audio)
                ++record.audioStreamCount;
        }

        // Whatever follows the header is taken for its format chunk; its
        // identifier is not looked at.
        const std::size_t formatChunk = headerData + std::min<std::size_t>(headerSize, n - headerData);
        if (!w.holds(formatChunk, 8)) {
            ++found;
            break;
        }
        const std::uint32_t formatSize = w.le32(formatChunk + 4);
        const std::size_t formatData = formatChunk + 8;
        if (audio)
            record.waveFormats[found] = CopyWaveFormat(w.upTo(formatData, formatSize));
        if (video)
            record.videoFormatFrame = ReadBitmapFrameSize(w, formatData, formatSize);
        ++found;
        if (formatSize >= n - formatData)
            break;

        // Where the format ends only "movi" is looked for.
        const std::size_t formatEnd = formatData + formatSize;
        if (nextMovi < formatEnd)
            nextMovi = FindTag(window, moviId, formatEnd);
        nextStrh = FindTag(window, strhId, formatEnd + 1);
    }
    return found > 0 ? aviHeadersOk : aviNoStreams;
}

AviHeaderParse ParseAviHeaderWindow(std::span<const std::uint8_t> window, std::uint64_t fileLength, AviInfo& record)
{
    const AviSignatureCheck check = CheckAviSignatures(window, fileLength);
    if (check.result != aviHeadersOk)
        return {check.result, check.incomplete};
    return {ScanStreamHeaders(window, record), check.incomplete};
}
