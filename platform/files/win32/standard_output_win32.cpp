#include "standard_output.h"

#include "windows_bridge.h"

#include <cstdio>

#include <fcntl.h>
#include <io.h>

void SetBinaryStandardOutput()
{
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

void UseConsoleOfParent()
{
    if (!win32::AttachConsoleOfParent())
        return;
    // The streams had nowhere to go: now they go to the console.
    if (_fileno(stdout) < 0 || _get_osfhandle(_fileno(stdout)) < 0)
        std::freopen("CONOUT$", "w", stdout);
    if (_fileno(stderr) < 0 || _get_osfhandle(_fileno(stderr)) < 0)
        std::freopen("CONOUT$", "w", stderr);
}
