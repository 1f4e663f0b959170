#pragma once
// The built-in names of video compressor codes and audio format tags.

#include <cstdint>

struct VideoCodecRow {
    char code[5];  // four characters and a zero byte
    char name[30];
};

struct AudioFormatRow {
    std::uint16_t tag;
    char name[30];
};

// Searched in this order; the end row's code "-" stops the search.
inline constexpr VideoCodecRow videoCodecTable[] = {
    {"CVID", "Radius Cinepak"},
    {"CYUV", "Creative CYUV"},
    {"DIB ", "MS Bitmap"},
    {"DIV1", "Divx V1"},
    {"DIV2", "Divx V2"},
    {"DIV3", "DivX ;-) MPEG-4 (Low-Motion)"},
    {"DIV4", "DivX ;-) MPEG-4 (Fast-Motion)"},
    {"DIVX", "DivXNetworks Divx"},
    {"DMB1", "Morgan M. M-JPEG V2"},
    {"DX50", "OpenDivx V5"},
    {"FVFW", "FF MPEG4"},
    {"I420", "MS ICM H.263"},
    {"IJPG", "Intergraph JPEG"},
    {"IV31", "Intel Indeo R3.1"},
    {"IV32", "Intel Indeo R3.2"},
    {"IV41", "Intel Indeo R4.1"},
    {"IV50", "Intel Indeo R5.1"},
    {"IYUV", "Intel YUV"},
    {"JPEG", "JPEG"},
    {"M261", "MS ICM H.261"},
    {"M263", "MS ICM H.263"},
    {"MJPG", "Motion JPEG"},
    {"MP41", "MS MPEG4 V1"},
    {"MP42", "MS MPEG4 V2"},
    {"MP43", "MS MPEG4 V3"},
    {"MPG4", "MS MPEG4 Standard"},
    {"MRLE", "MS RLE"},
    {"MSVC", "Microsoft Video 1"},
    {"RGB ", "Uncompressed"},
    {"RLE8", "Run length encoded"},
    {"RPZA", "Apple Video 16 Bit"},
    {"ULTI", "IBM Ultimotion"},
    {"UYUY", "MS UYVY"},
    {"VDOM", "VDO"},
    {"VIFP", "VFAPI Reader"},
    {"WHAM", "Microsoft Video 1"},
    {"XVID", "XVID"},
    {"YUY2", "MS UYVY"},
    {"YUV9", "Intel RAW YUV9"},
    {"XMPG", "Editable MPEG"}, // after YUV9, out of order
    {"-", "Unknown"},
};

// Searched in this order; the end row's tag 0 stops the search.
inline constexpr AudioFormatRow audioFormatTable[] = {
    {0x0001, "MS PCM"},
    {0x0002, "MS ADPCM"},
    {0x0006, "CCITT A-law"},
    {0x0007, "CCITT u-law"},
    {0x0011, "IMA ADPCM"},
    {0x0022, "DSP Group Truespeech"},
    {0x0031, "GSM 6.10"},
    {0x0042, "MS G.723.1"},
    {0x0055, "MP3 Audio Layer"},
    {0x0070, "L&H CELP 4.8 kb/s"},
    {0x0071, "L&H SBC 8 kb/s"},
    {0x0072, "L&H SBC 12 kb/s"},
    {0x0073, "L&H SBC 16 kb/s"},
    {0x0074, "Voxware MetaVoice"},
    {0x0130, "ACELP.net"},
    {0x0160, "Windows Media Audio V1"},
    {0x0161, "Windows Media Audio V2"},
    {0x0402, "IAC2"},
    {0x2000, "DVM"},
    {0x674F, "Ogg Vorbis (mode 1)"},
    {0x6750, "Ogg Vorbis (mode 2)"},
    {0x6751, "Ogg Vorbis (mode 3)"},
    {0x676F, "Ogg Vorbis (mode 1+)"},
    {0x6770, "Ogg Vorbis (mode 2+)"},
    {0x6771, "Ogg Vorbis (mode 3+)"},
    {0xFFFE, "Extensible"},
    {0, "Unknown"},
};

// The name of a four-character code, compared case-blind over the ASCII
// letters a to z only; "Unknown" when the table has no row for it. Never null.
const char* LookupVideoCodecName(const char* code);

// The name of an audio format tag; "Unknown" when the table has no row for it.
// Never null.
const char* LookupAudioFormatName(std::int32_t tag);
