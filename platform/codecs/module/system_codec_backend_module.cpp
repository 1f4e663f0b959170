// On Linux the system's codec managers are FFmpeg's: answered from the
// package's inventory of them while it matches the installed libraries,
// loaded on first use otherwise.

#include "codec_inventory.h"
#include "codec_module.h"
#include "system_codec_backend.h"

std::unique_ptr<CodecBackend> MakeSystemCodecBackend()
{
    std::string module = DefaultCodecModulePath();
    if (std::optional<CodecInventory> cached = MatchingCachedInventory(CodecInventoryCachePath(), module))
        return std::make_unique<InventoryCodecBackend>(std::make_shared<const CodecInventory>(std::move(*cached)));
    return std::make_unique<LoadedCodecBackend>(std::move(module));
}
