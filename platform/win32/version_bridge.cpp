// The system directory and the file version functions of the platform,
// behind windows_bridge.h.

#include "windows_bridge.h"

#include <windows.h>
#include <winver.h>

namespace win32 {

unsigned SystemDirectoryA(char* buffer, unsigned size)
{
    return ::GetSystemDirectoryA(buffer, size);
}

std::uint32_t FileVersionInfoSizeA(const char* path)
{
    DWORD handle = 0;
    return ::GetFileVersionInfoSizeA(path, &handle);
}

bool FileVersionInfoA(const char* path, std::uint32_t size, void* block)
{
    return ::GetFileVersionInfoA(path, 0, size, block) != FALSE;
}

bool VersionQueryValueA(const void* block, const char* subBlock, void** value, unsigned* length)
{
    UINT got = 0;
    const BOOL found = ::VerQueryValueA(block, subBlock, value, &got);
    if (length)
        *length = got;
    return found != FALSE;
}

} // namespace win32
