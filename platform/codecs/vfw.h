#pragma once
// The video compressor manager: which video compressors are installed.
// Calls go to the backend chosen at start-up (codec_backend.h).

#include "windows_types.h"

constexpr FOURCC ICTYPE_VIDEO = mmioFOURCC('v', 'i', 'd', 'c');

struct ICINFO {
    DWORD dwSize;
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwFlags;
    DWORD dwVersion;
    DWORD dwVersionICM;
    WCHAR szName[16];
    WCHAR szDescription[128];
    WCHAR szDriver[128];
};

// By code: nonzero when a compressor for fccHandler is installed.
// By index (fccHandler 0, 1, 2, ...): nonzero while the index names an
// installed compressor, whose code and driver then fill icinfo.
BOOL ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo);
