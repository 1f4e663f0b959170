// Feeds arbitrary bytes to the parser of the codec inventory, as they are and
// sealed with a good checksum (so that the lines themselves are explored),
// and checks that what it takes is written back to bytes that parse alike.

#include "codec_inventory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string raw(reinterpret_cast<const char*>(data), size);
    if (const std::optional<CodecInventory> asIs = ParseInventory(raw))
        if (SerializeInventory(*asIs) != raw)
            std::abort();

    std::string sealed = "kinotell-codec-inventory 1\n" + raw;
    char end[32];
    std::snprintf(end, sizeof end, "end\t%016llx\n", static_cast<unsigned long long>(InventoryChecksum(sealed)));
    sealed += end;
    const std::optional<CodecInventory> inventory = ParseInventory(sealed);
    if (!inventory)
        return 0;
    const std::optional<std::string> again = SerializeInventory(*inventory);
    if (!again || ParseInventory(*again) != inventory)
        std::abort();
    return 0;
}
