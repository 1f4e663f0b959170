#pragma once
// The record of everything learnt about one AVI file, and the two globals
// that go with it.

#include "windows_types.h"

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// One stream header, laid out as the platform's AVISTREAMINFOA.
struct StreamInfo {
    FOURCC fccType;
    FOURCC fccHandler;
    DWORD dwFlags;
    DWORD dwCaps;
    WORD wPriority;
    WORD wLanguage;
    DWORD dwScale;
    DWORD dwRate;
    DWORD dwStart;
    DWORD dwLength;
    DWORD dwInitialFrames;
    DWORD dwSuggestedBufferSize;
    DWORD dwQuality;
    DWORD dwSampleSize;
    RECT rcFrame;
    DWORD dwEditCount;
    DWORD dwFormatChangeCount;
    char szName[64];
};

// The frame size that a video stream's format (a bitmap header) states:
// the width at byte 4 and the height at byte 8, as stored; the height is
// negative for a picture stored top down. known is 1 when the format is at
// least 12 bytes long and those bytes were read.
struct BitmapFrameSize {
    LONG known;
    LONG width;
    LONG height;
};

struct AviInfo {
    StreamInfo streams[3];
    WAVEFORMATEX waveFormats[3];
    LONG audioStreamCount;

    char videoFourCC[5];
    char videoCodecName[30];
    char videoDriverFile[33];
    LONG videoSupported;
    LONG width;
    LONG height;
    DWORD frameCount;
    LONG framesPerSecond;
    LONG videoSeconds;

    LONG audioFormatTag;
    char audioCodecName[30];
    char audioFormatText[50];
    LONG audioSupported;
    WORD channels;
    DWORD samplesPerSec;
    DWORD avgBytesPerSec;
    LONG audioUnitsPerSecond;
    LONG audioSeconds;

    // Stream 0's format, when stream 0 is a video stream; the analysis falls
    // back on it when the stream header's frame rectangle is empty.
    BitmapFrameSize videoFormatFrame;

    // Where the system installs codecs once per kind of program (codec
    // views, codec_backend.h): which views have the video compressor and
    // the audio tag, and which could not be asked, bit i for view i. Zero
    // on a system of one view, where the support flags say it all.
    DWORD videoViews;
    DWORD videoViewsUnknown;
    DWORD audioViews;
    DWORD audioViewsUnknown;
};

// The record being filled, or last shown. Never owns it.
extern AviInfo* currentInfo;

// The reason of the last failed analysis; empty at start.
extern char lastErrorText[100];
