// On Linux the packages come from APT's lists, read through a module loaded
// at the first question.

#include "codec_packages.h"
#include "loaded_package_finder.h"

std::unique_ptr<CodecPackageFinder> MakeSystemPackageFinder()
{
    return std::make_unique<LoadedPackageFinder>(DefaultPackageModulePath());
}
