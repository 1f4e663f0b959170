// The console a program without one of its own may borrow, and text written
// to a console as UTF-16.

#include "windows_bridge.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace win32 {

bool AttachConsoleOfParent()
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output != nullptr && output != INVALID_HANDLE_VALUE)
        return false; // redirected, or a console program: keep it
    return AttachConsole(ATTACH_PARENT_PROCESS) != 0;
}

bool IsConsole(std::intptr_t handle)
{
    DWORD mode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode) != 0;
}

bool WriteConsoleText(std::intptr_t handle, const char* text, std::size_t size)
{
    if (size == 0)
        return true;
    if (size > 0x7FFFFFFF) {
        errno = EINVAL;
        return false;
    }
    const int units = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(size), wide.data(), units);
    for (std::size_t done = 0; done < wide.size();) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16384));
        if (!WriteConsoleW(reinterpret_cast<HANDLE>(handle), wide.data() + done, chunk, &written, nullptr) ||
            written == 0) {
            errno = EIO;
            return false;
        }
        done += written;
    }
    return true;
}

} // namespace win32
