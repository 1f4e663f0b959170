// A video compressor driver that no real codec shares, for the tests of the
// two views: it answers open, close and ICM_GETINFO for the FourCC
// KT_CODE (KT32 when built as i686, KT64 as x86_64), and nothing else.

#include <windows.h>
#include <vfw.h>

#include <cwchar>

extern "C" __declspec(dllexport) LRESULT WINAPI DriverProc(DWORD_PTR, HDRVR, UINT message, LPARAM param1,
                                                           LPARAM param2)
{
    switch (message) {
    case DRV_LOAD:
    case DRV_FREE:
    case DRV_ENABLE:
    case DRV_DISABLE:
    case DRV_CLOSE:
        return 1;
    case DRV_OPEN: {
        const auto* open = reinterpret_cast<const ICOPEN*>(param2);
        return !open || open->fccType == ICTYPE_VIDEO ? 1 : 0;
    }
    case ICM_GETINFO: {
        auto* info = reinterpret_cast<ICINFO*>(param1);
        if (!info || static_cast<DWORD>(param2) < sizeof(ICINFO))
            return 0;
        *info = ICINFO{};
        info->dwSize = sizeof(ICINFO);
        info->fccType = ICTYPE_VIDEO;
        info->fccHandler = mmioFOURCC(KT_CODE[0], KT_CODE[1], KT_CODE[2], KT_CODE[3]);
        info->dwVersion = 1;
        info->dwVersionICM = ICVERSION;
        std::wcsncpy(info->szName, L"" KT_CODE, 15);
        std::wcsncpy(info->szDescription, L"Kinotell test compressor " KT_CODE, 127);
        return sizeof(ICINFO);
    }
    default:
        return ICERR_UNSUPPORTED;
    }
}
