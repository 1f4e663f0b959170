// The same for the package's inventory of GStreamer's decoders: arbitrary
// bytes as they are and sealed, and what the parser takes written back to
// bytes that parse alike.

#include "gstreamer_inventory.h"
#include "sealed_inventory.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string raw(reinterpret_cast<const char*>(data), size);
    if (const std::optional<GstreamerInventory> asIs = ParseGstreamerInventory(raw))
        if (SerializeGstreamerInventory(*asIs) != raw)
            std::abort();

    const std::optional<GstreamerInventory> inventory =
        ParseGstreamerInventory(SealedInventory("kinotell-gstreamer-inventory 1\n", raw));
    if (!inventory)
        return 0;
    const std::optional<std::string> again = SerializeGstreamerInventory(*inventory);
    if (!again || ParseGstreamerInventory(*again) != inventory)
        std::abort();
    return 0;
}
