// Windows installs codecs from no package list: nothing is named.

#include "codec_packages.h"

std::unique_ptr<CodecPackageFinder> MakeSystemPackageFinder()
{
    return nullptr;
}
