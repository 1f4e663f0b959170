// The list order on the platform's own comparison.

#include "collation.h"

#include "windows_bridge.h"

int lstrcmpA(const char* a, const char* b)
{
    return win32::CompareTextA(a ? a : "", b ? b : "");
}
