// The GStreamer backend as a loadable module (see codec_module.h): GStreamer
// starts and its registry is read when the module is loaded, on the loading
// thread; a GStreamer that cannot start gives a backend that says why.

#include "codec_module.h"
#include "gstreamer_registry.h"

#include <memory>
#include <new>

extern "C" __attribute__((visibility("default"))) CodecBackend* KinotellCreateCodecBackend()
{
    if (std::string why = StartGstreamer(); !why.empty())
        return new (std::nothrow) GstreamerCodecBackend("GStreamer could not start: " + why);
    return new (std::nothrow) GstreamerCodecBackend(std::make_shared<const GstreamerInventory>(GstreamerRegistryInventory()));
}

extern "C" __attribute__((visibility("default"))) bool KinotellReadGstreamerInventory(GstreamerInventory* inventory,
                                                                                     std::string* why)
{
    *why = StartGstreamer();
    if (!why->empty())
        return false;
    *inventory = GstreamerRegistryInventory();
    return true;
}
