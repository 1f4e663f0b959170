// kinotell-codecs32.exe: the 32-bit companion of the 64-bit programs. A
// 32-bit process's codec managers load the drivers installed for 32-bit
// programs (the 32-bit registry view, SysWOW64), which a 64-bit process never
// sees; this program asks its own and prints their inventory once
// (driver_inventory.h) on standard output, for the 64-bit program that
// started it. It takes no arguments and shows no window.

#include "collect_driver_inventory.h"
#include "standard_output.h"
#include "win32_codec_backend.h"
#include "windows_bridge.h"

#include <cstdio>

int main()
{
    // A driver that crashes must end this process at once, not leave it
    // waiting behind a box that no one sees until the time limit.
    win32::EndCrashesQuietly();
    SetBinaryStandardOutput();
    Win32CodecBackend managers;
    ScopedCodecBackend use(managers);
    DriverInventory inventory = CollectDriverInventory();
    // The folder the files were read in, as a 64-bit program names it
    // (this process's system directory is SysWOW64 under another name).
    if (const std::string wow64 = win32::SystemWow64Directory(); !wow64.empty())
        inventory.systemDirectory = wow64;
    const std::string bytes = SerializeDriverInventory(inventory);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}
