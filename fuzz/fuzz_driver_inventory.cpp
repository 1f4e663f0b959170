// Feeds arbitrary bytes to the parser of the 32-bit companion's driver
// inventory, as they are and between its first and last lines (so that the
// records themselves are explored); what it takes is written back to bytes
// that parse alike, and answers the codec questions without fault.

#include "driver_inventory.h"
#include "driver_inventory_backend.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(const std::string& bytes)
{
    const ParsedDriverInventory parsed = ParseDriverInventory(bytes);
    if (!parsed.inventory) {
        if (parsed.error.empty())
            std::abort();
        return;
    }
    const ParsedDriverInventory again = ParseDriverInventory(SerializeDriverInventory(*parsed.inventory));
    if (!again.inventory || *again.inventory != *parsed.inventory)
        std::abort();

    DriverInventoryCodecBackend backend(*parsed.inventory);
    ICINFO info{};
    for (DWORD i = 0; backend.ICInfo(ICTYPE_VIDEO, i, &info); ++i)
        backend.ICInfo(ICTYPE_VIDEO, info.fccHandler, &info);
    ACMFORMATTAGDETAILSA tag{};
    tag.cbStruct = sizeof tag;
    for (const DriverInventory::AudioDriver& driver : parsed.inventory->audioDrivers) {
        for (const DriverInventory::FormatTag& t : driver.tags) {
            tag.dwFormatTag = t.tag;
            backend.acmFormatTagDetailsA(nullptr, &tag, ACM_FORMATTAGDETAILSF_FORMATTAG);
            for (const DriverInventory::Format& f : t.formats) {
                WAVEFORMATEX wf{static_cast<WORD>(t.tag), f.channels, f.samplesPerSec, f.avgBytesPerSec,
                                f.blockAlign, f.bitsPerSample, 0};
                ACMFORMATDETAILSA details{};
                details.cbStruct = sizeof details;
                details.dwFormatTag = t.tag;
                details.pwfx = &wf;
                details.cbwfx = sizeof wf;
                if (backend.acmFormatDetailsA(nullptr, &details, ACM_FORMATDETAILSF_FORMAT) != MMSYSERR_NOERROR)
                    std::abort();
            }
        }
    }
    for (const DriverInventory::DriverFile& file : parsed.inventory->files)
        backend.DriverVersion(parsed.inventory->systemDirectory + "\\" + file.name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string raw(reinterpret_cast<const char*>(data), size);
    Check(raw);
    Check("kinotell-driver-inventory 1\n" + raw + "end\n");
    return 0;
}
