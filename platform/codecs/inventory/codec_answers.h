#pragma once
// The parts of the inventory backend's answers that depend on their inputs
// only, and the WAVE tags the FFmpeg backend leaves out of the inventory.

#include "acm.h"
#include "codec_backend.h"
#include "vfw.h"

#include <cstddef>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>

inline constexpr DWORD acmSupportCodec = 0x00000001; // ACMDRIVERDETAILS_SUPPORTF_CODEC
inline constexpr WORD waveFormatIeeeFloat = 0x0003;
inline constexpr WORD waveFormatExtensible = 0xFFFE;
inline constexpr std::size_t waveFormatSize = 16; // WAVEFORMATEX without cbSize
inline constexpr std::size_t maxRememberedCodes = 4096;

// The AVI table also holds bitmap compression numbers (0 to 4) and
// DirectShow numbers (0x10000001); only codes of four printable characters
// are listed.
inline bool IsPrintableCode(FOURCC code)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const unsigned c = (code >> shift) & 0xFF;
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

template <std::size_t N>
void CopyText(char (&buffer)[N], const char* text)
{
    std::snprintf(buffer, N, "%s", text ? text : "");
}

// The driver of a video code is the decoder itself: szDriver holds its short
// name ("mpeg4", "mjpeg", "cinepak"), which fits the 32 characters that the
// analysis keeps.
inline void FillCompressor(ICINFO* icinfo, FOURCC code, const char* name, const char* longName)
{
    *icinfo = ICINFO{};
    icinfo->dwSize = sizeof(ICINFO);
    icinfo->fccType = ICTYPE_VIDEO;
    icinfo->fccHandler = code;
    AnsiToWide(name, icinfo->szName, std::size(icinfo->szName));
    AnsiToWide(longName, icinfo->szDescription, std::size(icinfo->szDescription));
    AnsiToWide(name, icinfo->szDriver, std::size(icinfo->szDriver));
}

inline const char* ChannelText(WORD channels, char (&buffer)[24])
{
    if (channels == 1)
        return "mono";
    if (channels == 2)
        return "stereo";
    std::snprintf(buffer, sizeof buffer, "%u channels", static_cast<unsigned>(channels));
    return buffer;
}

// Whether libavcodec decodes the format; FFmpeg's WAVE reader picks the PCM
// decoder from the sample width, so widths it has none for cannot be decoded.
inline bool CanDecode(const WAVEFORMATEX& wf)
{
    if (wf.nChannels == 0 || wf.nSamplesPerSec == 0)
        return false;
    if (wf.wFormatTag == WAVE_FORMAT_PCM) {
        const unsigned bytes = (wf.wBitsPerSample + 7u) / 8u;
        return wf.wBitsPerSample != 0 && (bytes <= 4 || bytes == 8);
    }
    if (wf.wFormatTag == waveFormatIeeeFloat)
        return wf.wBitsPerSample == 32 || wf.wBitsPerSample == 64;
    return true;
}

inline void DescribeFormat(const WAVEFORMATEX& wf, char (&text)[ACMFORMATDETAILS_FORMAT_CHARS])
{
    char channelBuffer[24];
    const char* channels = ChannelText(wf.nChannels, channelBuffer);
    const unsigned rate = wf.nSamplesPerSec;
    const unsigned bits = wf.wBitsPerSample;
    if (wf.wFormatTag == WAVE_FORMAT_PCM || wf.wFormatTag == waveFormatIeeeFloat) {
        std::snprintf(text, sizeof text, "%u Hz, %u bit, %s", rate, bits, channels);
        return;
    }
    const auto kbits = static_cast<unsigned long long>(wf.nAvgBytesPerSec) * 8 / 1000;
    if (bits != 0)
        std::snprintf(text, sizeof text, "%u Hz, %u bit, %s, %llu kbit/s", rate, bits, channels, kbits);
    else
        std::snprintf(text, sizeof text, "%u Hz, %s, %llu kbit/s", rate, channels, kbits);
}

// The version information a decoder's record gives: U.S. English, Unicode.
inline DriverVersionStrings DecoderVersionStrings(std::string company, std::string description, std::string version,
                                                  std::string internalName)
{
    DriverVersionStrings strings;
    strings.tables = {{"040904B0",
                       {{"CompanyName", std::move(company)},
                        {"FileDescription", std::move(description)},
                        {"FileVersion", std::move(version)},
                        {"InternalName", std::move(internalName)}}}};
    strings.translations = {{0x0409, 0x04B0}};
    return strings;
}
