// The console a program without one of its own may borrow.

#include "windows_bridge.h"

#include <windows.h>

namespace win32 {

bool AttachConsoleOfParent()
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output != nullptr && output != INVALID_HANDLE_VALUE)
        return false; // redirected, or a console program: keep it
    return AttachConsole(ATTACH_PARENT_PROCESS) != 0;
}

} // namespace win32
