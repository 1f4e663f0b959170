// The finder over APT's lists built as a module (loaded_package_finder.h):
// the programs start, and run, without libapt-pkg and GStreamer.

#include "apt_package_finder.h"
#include "loaded_package_finder.h"

#include <new>

extern "C" __attribute__((visibility("default"))) CodecPackageFinder* KinotellCreatePackageFinder()
{
    return new (std::nothrow) AptPackageFinder();
}
