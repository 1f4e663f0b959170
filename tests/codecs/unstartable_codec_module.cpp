// A codec module whose libraries load but cannot start, as GStreamer's
// module is where GStreamer fails to initialise: its backend says why.

#include "codec_module.h"
#include "gstreamer_inventory.h"

#include <new>

extern "C" __attribute__((visibility("default"))) CodecBackend* KinotellCreateCodecBackend()
{
    return new (std::nothrow) GstreamerCodecBackend("GStreamer could not start: no plugin registry");
}
