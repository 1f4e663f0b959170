#pragma once
// The few Windows SDK scalar types and multimedia records that the stand-in
// layers and their callers share. Our own definitions, sized as the SDK's.

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;
using UINT = unsigned int;
using WCHAR = char16_t;
using DWORD_PTR = std::uintptr_t;
using FOURCC = DWORD;
using MMRESULT = UINT;

// Four-character codes keep their characters in memory order: 'v' is the
// lowest byte of mmioFOURCC('v','i','d','s').
constexpr FOURCC mmioFOURCC(char a, char b, char c, char d)
{
    return static_cast<FOURCC>(static_cast<BYTE>(a)) | static_cast<FOURCC>(static_cast<BYTE>(b)) << 8
        | static_cast<FOURCC>(static_cast<BYTE>(c)) << 16 | static_cast<FOURCC>(static_cast<BYTE>(d)) << 24;
}

#pragma pack(push, 1)
// The packed 18-byte wave format header, as RIFF files and the audio
// compression manager store it.
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX must keep its packed 18-byte layout");

constexpr WORD WAVE_FORMAT_PCM = 1;
