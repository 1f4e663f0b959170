// The list order on the platform's own comparison.

#include "collation.h"

#include "windows_bridge.h"

#include <cstring>

int lstrcmpA(const char* a, const char* b)
{
    const char* left = a ? a : "";
    const char* right = b ? b : "";
    // The platform finds some different texts equal; the bytes decide
    // between them, so each distinct path keeps one place.
    const int order = win32::CompareTextA(left, right);
    return order != 0 ? order : std::strcmp(left, right);
}
