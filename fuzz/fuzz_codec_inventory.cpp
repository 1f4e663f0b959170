// Feeds arbitrary bytes to the parser of the codec inventory, as they are and
// sealed with its header and a good checksum (so that the lines themselves
// are explored), and checks that what it takes is written back to bytes that
// parse alike.

#include "codec_inventory.h"
#include "sealed_inventory.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string raw(reinterpret_cast<const char*>(data), size);
    if (const std::optional<CodecInventory> asIs = ParseInventory(raw))
        if (SerializeInventory(*asIs) != raw)
            std::abort();

    const std::optional<CodecInventory> inventory =
        ParseInventory(SealedInventory("kinotell-codec-inventory 2\n", raw));
    if (!inventory)
        return 0;
    const std::optional<std::string> again = SerializeInventory(*inventory);
    if (!again || ParseInventory(*again) != inventory)
        std::abort();
    return 0;
}
