#include "paths.h"

#include "windows_bridge.h"

const char kPathSeparator = '\\';

bool IsPathSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The platform's attribute query: the C run time's stat refuses a directory
// written with a separator at its end.
bool IsDirectoryPath(const char* path)
{
    return path && win32::IsDirectoryA(path);
}
