// A stand-in for the 32-bit companion, for the tests of what the 64-bit side
// does when the companion fails: it behaves as its own file name says.
//   crash.exe    crashes             hang.exe    never ends
//   status3.exe  a whole inventory, then status 3
//   cut.exe      an inventory cut short          hostile.exe  a record no writer makes
//   huge.exe     more than any inventory holds
//   counted.exe  a whole, empty inventory, and one line per start in counted.starts beside it

#include "standard_output.h"
#include "windows_bridge.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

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
