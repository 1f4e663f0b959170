#include "stream_analysis.h"

#include "acm.h"
#include "avi_info.h"
#include "avi_reader.h"
#include "codec_backend.h"
#include "codec_tables.h"
#include "vfw.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>

namespace {

constexpr FOURCC streamTypeVideo = mmioFOURCC('v', 'i', 'd', 's');
constexpr FOURCC streamTypeAudio = mmioFOURCC('a', 'u', 'd', 's');

void SetReason(const char* text)
{
    std::snprintf(lastErrorText, sizeof lastErrorText, "%s", text);
}

// Copies the leading part of text that fits with its zero. Texts are UTF-8
// here, so a cut never leaves half a character behind.
template <std::size_t N>
void CopyLeading(char (&buffer)[N], std::string_view text)
{
    std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    if (n < text.size()) {
        std::size_t back = n;
        while (back > 0 && n - back < 4 && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80)
            --back;
        if (n - back < 4 && (static_cast<unsigned char>(text[back]) & 0xC0) == 0xC0)
            n = back;
    }
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

// A text the platform filled: zero-terminated within its buffer, or cut at its end.
template <std::size_t N>
std::string_view BoundedText(const char (&buffer)[N])
{
    return std::string_view(buffer, strnlen(buffer, N));
}

// Units per second as a whole number, a half going up. A stream without a
// time scale has no rate.
std::uint32_t RoundedRate(const StreamInfo& s)
{
    if (s.dwScale == 0)
        return 0;
    return (s.dwScale / 2 + s.dwRate) / s.dwScale;
}

// The record keeps a rate to its low 16 bits; durations are worked out from
// the whole rate, so that 96 kHz audio does not last three times as long.
LONG StoredRate(std::uint32_t rate)
{
    return static_cast<LONG>(rate % 65536);
}

// Whole seconds; a stream without a usable rate lasts 0 seconds.
LONG Seconds(DWORD length, std::uint32_t rate)
{
    return rate == 0 ? 0 : static_cast<LONG>(length / rate);
}

struct FrameSize {
    LONG width;
    LONG height;
};

// The stream header's frame rectangle gives the size by its right and bottom
// edges. Some writers leave it empty and state the size only in the format,
// where a top-down picture has a negative height.
FrameSize VideoFrameSize(const RECT& frame, const BitmapFrameSize& format)
{
    const bool emptyFrame = frame.right == 0 && frame.bottom == 0;
    if (!emptyFrame || !format.known || format.height == std::numeric_limits<LONG>::min())
        return {frame.right, frame.bottom};
    return {format.width, format.height < 0 ? -format.height : format.height};
}

void AnalyseVideo(AviInfo& info)
{
    const StreamInfo& video = info.streams[0];
    std::memcpy(info.videoFourCC, &video.fccHandler, 4);
    info.videoFourCC[4] = 0;
    CopyLeading(info.videoCodecName, LookupVideoCodecName(info.videoFourCC));

    ICINFO compressor{};
    info.videoSupported = ICInfo(ICTYPE_VIDEO, video.fccHandler, &compressor);
    if (info.videoSupported != 0) {
        const std::string driver = WideToAnsi(compressor.szDriver, std::size(compressor.szDriver));
        // Registered, but its driver file is gone: it cannot be opened, so it is not installed.
        if (CodecDriverFileFound(driver))
            CopyLeading(info.videoDriverFile, driver);
        else
            info.videoSupported = 0;
    }
    const CodecViewSet views = CodecViewsOfCompressor(video.fccHandler);
    info.videoViews = views.have;
    info.videoViewsUnknown = views.unknown;

    const FrameSize size = VideoFrameSize(video.rcFrame, info.videoFormatFrame);
    info.width = size.width;
    info.height = size.height;
    info.frameCount = video.dwLength;
    const std::uint32_t rate = RoundedRate(video);
    info.framesPerSecond = StoredRate(rate);
    info.videoSeconds = Seconds(video.dwLength, rate);
}

void AnalyseAudio(AviInfo& info)
{
    const StreamInfo& audio = info.streams[1];
    WAVEFORMATEX& format = info.waveFormats[1];
    const DWORD tag = format.wFormatTag;
    info.audioFormatTag = static_cast<LONG>(tag);

    ACMFORMATTAGDETAILSA tagDetails{};
    tagDetails.cbStruct = sizeof tagDetails;
    tagDetails.dwFormatTag = tag;
    if (acmFormatTagDetailsA(nullptr, &tagDetails, ACM_FORMATTAGDETAILSF_FORMATTAG) == MMSYSERR_NOERROR) {
        info.audioSupported = 1;
        // A decoder that takes the tag without naming its format leaves the table to name it.
        const std::string_view name = BoundedText(tagDetails.szFormatTag);
        CopyLeading(info.audioCodecName,
                    name.empty() ? std::string_view(LookupAudioFormatName(static_cast<std::int32_t>(tag))) : name);
    } else {
        info.audioSupported = 0;
        CopyLeading(info.audioCodecName, LookupAudioFormatName(static_cast<std::int32_t>(tag)));
    }
    const CodecViewSet views = CodecViewsOfFormatTag(tag);
    info.audioViews = views.have;
    info.audioViewsUnknown = views.unknown;

    ACMFORMATDETAILSA formatDetails{};
    formatDetails.cbStruct = sizeof formatDetails;
    formatDetails.dwFormatTag = tag;
    formatDetails.pwfx = &format;
    formatDetails.cbwfx = sizeof(WAVEFORMATEX);
    if (acmFormatDetailsA(nullptr, &formatDetails, ACM_FORMATDETAILSF_FORMAT) == MMSYSERR_NOERROR) {
        CopyLeading(info.audioFormatText, BoundedText(formatDetails.szFormat));
    } else {
        // At most 44 characters: "4294967 Kbps, -2147483648 Hz, 65535 channels".
        const std::uint32_t kbps = format.nAvgBytesPerSec * 8u / 1000u;
        std::snprintf(info.audioFormatText, sizeof info.audioFormatText, "%d Kbps, %ld Hz, %d channels",
                      static_cast<int>(kbps), static_cast<long>(static_cast<std::int32_t>(format.nSamplesPerSec)),
                      static_cast<int>(format.nChannels));
    }

    info.avgBytesPerSec = format.nAvgBytesPerSec;
    info.samplesPerSec = format.nSamplesPerSec;
    info.channels = format.nChannels;

    const std::uint32_t rate = RoundedRate(audio);
    info.audioUnitsPerSecond = StoredRate(rate);
    info.audioSeconds = Seconds(audio.dwLength, rate);
}

} // namespace

namespace {

// The record has been cleared and its headers read with result headers.
int AnalyseStreams(AviInfo& info, int headers)
{
    if (headers != 0)
        return -1;

    if (info.streams[0].fccType != streamTypeVideo) {
        SetReason("The 1st stream is not video");
        return -3;
    }
    AnalyseVideo(info);

    if (info.streams[1].fccType != streamTypeAudio) {
        SetReason("The 2nd stream is not audio");
        return -4;
    }
    AnalyseAudio(info);
    return 0;
}

} // namespace

int AnalyseAviFile(const char* path)
{
    AviInfo& info = *currentInfo;
    std::memset(&info, 0, sizeof info); // padding included: a cleared record is all zero bytes
    return AnalyseStreams(info, ReadAviHeaders(path));
}

int AnalyseAviFileFrom(const char* path, const FileStart& file, std::span<const std::uint8_t> bytes)
{
    return AnalyseAviStreams(ReadAviFileHeaders(path, file, bytes));
}

int ReadAviFileHeaders(const char* path, const FileStart& file, std::span<const std::uint8_t> bytes)
{
    std::memset(currentInfo, 0, sizeof *currentInfo);
    return ReadAviHeadersFrom(path, file, bytes);
}

int AnalyseAviStreams(int headers)
{
    return AnalyseStreams(*currentInfo, headers);
}
