#include "missing_codec_packages.h"

#include "codec_backend.h"
#include "codec_packages.h"

MissingCodecPackages PackagesAddingMissingCodecs(const AviInfo& info, bool codecsKnown)
{
    MissingCodecPackages packages;
    if (!codecsKnown)
        return packages;
    if (info.videoFourCC[0] != '\0' && info.videoSupported == 0 && info.videoViewsUnknown == 0)
        packages.video = PackagesAddingCompressor(info.streams[0].fccHandler);
    if (info.audioFormatTag != 0 && info.audioSupported == 0 && info.audioViewsUnknown == 0)
        packages.audio = PackagesAddingFormatTag(static_cast<DWORD>(info.audioFormatTag));
    return packages;
}

MissingCodecPackages PackagesAddingMissingCodecs(const AviInfo& info)
{
    if ((info.videoSupported != 0 && info.audioSupported != 0) || !CodecPackageFinderSet())
        return {};
    return PackagesAddingMissingCodecs(info, CodecBackendLoadError().empty());
}
