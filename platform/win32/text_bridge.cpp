// The platform's text comparison, behind windows_bridge.h.

#include "windows_bridge.h"

#include <windows.h>

namespace win32 {

int CompareTextA(const char* a, const char* b)
{
    return ::lstrcmpA(a, b);
}

} // namespace win32
