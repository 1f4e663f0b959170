// A stand-in for the 32-bit companion, for the tests of what the 64-bit side
// does when the companion fails: it behaves as its own file name says.
//   crash.exe    crashes             hang.exe    never ends
//   status3.exe  a whole inventory, then status 3
//   cut.exe      an inventory cut short          hostile.exe  a record no writer makes
//   huge.exe     more than any inventory holds
//   counted.exe  a whole, empty inventory, and one line per start in counted.starts beside it
//   inventory.exe  the companion's inventory of this (64-bit) process's managers, collected by the
//                  companion's own code, and a compressor KT32 and an audio tag 0x4B32 that only
//                  32-bit programs have: the 32-bit view of a machine that cannot run the real one

#include "codec_backend.h"
#include "collect_driver_inventory.h"
#include "standard_output.h"
#include "win32_codec_backend.h"
#include "windows_bridge.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr DWORD codecSupport = 0x1; // a driver that converts between formats

// What the companion would print where a 32-bit KT32 compressor and a
// 32-bit KT32 audio driver are installed beside Wine's own.
std::string InventoryWith32BitOnlyDrivers()
{
    Win32CodecBackend managers;
    ScopedCodecBackend use(managers);
    DriverInventory inventory = CollectDriverInventory();
    DriverInventory::Compressor compressor;
    compressor.type = mmioFOURCC('v', 'i', 'd', 'c');
    compressor.handler = mmioFOURCC('K', 'T', '3', '2');
    compressor.name = "KT32";
    compressor.description = "Kinotell KT32 video";
    compressor.driver = "kt32.dll";
    inventory.compressors.push_back(compressor);
    DriverInventory::DriverFile file;
    file.name = "kt32.dll";
    file.found = true;
    file.description = "Kinotell test compressor driver, 32-bit";
    file.version = "1.0.0.32";
    file.company = "Aurele Kestrin";
    inventory.files.push_back(file);
    DriverInventory::Format format;
    format.channels = 1;
    format.samplesPerSec = 8000;
    format.avgBytesPerSec = 1000;
    format.blockAlign = 1;
    format.bitsPerSample = 8;
    format.support = codecSupport;
    format.text = "8000 Hz, KT32 mono";
    DriverInventory::FormatTag tag;
    tag.tag = 0x4B32;
    tag.formatSize = 18;
    tag.support = codecSupport;
    tag.standardFormats = 1;
    tag.name = "Kinotell KT32 audio";
    tag.formats = {format};
    DriverInventory::AudioDriver audio;
    audio.enumSupport = codecSupport;
    audio.support = codecSupport;
    audio.formatTagCount = 1;
    audio.driverVersion = 0x01000020;
    audio.shortName = "KT32 audio";
    audio.longName = "Kinotell KT32 audio";
    audio.tags.push_back(tag);
    inventory.audioDrivers.push_back(audio);
    return SerializeDriverInventory(inventory);
}

const std::string header = "kinotell-driver-inventory 1\nsystem\tC:\\windows\\syswow64\n";

void Print(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int, char** argv)
{
    win32::EndCrashesQuietly();
    SetBinaryStandardOutput();
    std::string path = argv[0];
    const std::string name = path.substr(path.find_last_of("\\/") + 1);
    const std::string stem = name.substr(0, name.find('.'));
    if (stem == "crash") {
        // An address the compiler cannot see is null: a real access violation.
        volatile int* nowhere = reinterpret_cast<volatile int*>(std::strtoul(stem.c_str() + 5, nullptr, 10));
        *nowhere = 1;
    } else if (stem == "hang") {
        Print(header);
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    } else if (stem == "status3") {
        Print(header + "end\n");
        return 3;
    } else if (stem == "cut") {
        Print(header + "compressor\t1668707958\t1684633208\t0\t0\t0\t");
    } else if (stem == "hostile") {
        Print(header + "compressor\t1668707958\t99999999999\t0\t0\t0\tx\tx\t\nend\n");
    } else if (stem == "huge") {
        const std::string line = "file\t" + std::string(300, 'x') + "\t1\t\t\t\n";
        std::string block;
        for (int i = 0; i < 1000; ++i)
            block += line;
        Print(header);
        for (int i = 0; i < 40; ++i) // some 12 MB
            Print(block);
        Print("end\n");
    } else if (stem == "inventory") {
        Print(InventoryWith32BitOnlyDrivers());
    } else if (stem == "counted") {
        const std::string log = path.substr(0, path.size() - name.size()) + "counted.starts";
        if (std::FILE* starts = std::fopen(log.c_str(), "ab")) {
            std::fputs("started\n", starts);
            std::fclose(starts);
        }
        Print(header + "end\n");
    }
    return 0;
}
