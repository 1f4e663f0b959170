#include "standard_output.h"

#include "windows_bridge.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

#include <fcntl.h>
#include <io.h>

void SetBinaryStandardOutput()
{
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

namespace {

// Whether the stream is a console: asked once for each standard stream,
// which leads to the same place all run long (a failing file's message
// should not cost a question to the console).
bool IsConsoleStream(int descriptor, std::intptr_t handle)
{
    static std::atomic<signed char> standard[3] = {-1, -1, -1};
    if (descriptor < 0 || descriptor > 2)
        return win32::IsConsole(handle);
    signed char known = standard[descriptor].load(std::memory_order_relaxed);
    if (known < 0) {
        known = win32::IsConsole(handle) ? 1 : 0;
        standard[descriptor].store(known, std::memory_order_relaxed);
    }
    return known == 1;
}

} // namespace

bool WriteText(std::FILE* stream, std::string_view text)
{
    const int descriptor = _fileno(stream);
    const std::intptr_t handle = descriptor >= 0 ? _get_osfhandle(descriptor) : -1;
    if (handle == -1 || !IsConsoleStream(descriptor, handle))
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    if (std::fflush(stream) != 0)
        return false;
    return win32::WriteConsoleText(handle, text.data(), text.size());
}

void UseConsoleOfParent()
{
    if (!win32::AttachConsoleOfParent())
        return;
    // The streams had nowhere to go: now they go to the console. Opened for
    // reading too, which the question whether a handle is a console needs
    // (WriteText).
    if (_fileno(stdout) < 0 || _get_osfhandle(_fileno(stdout)) < 0)
        std::freopen("CONOUT$", "w+", stdout);
    if (_fileno(stderr) < 0 || _get_osfhandle(_fileno(stderr)) < 0)
        std::freopen("CONOUT$", "w+", stderr);
}
