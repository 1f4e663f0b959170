/*
 * Turns a record's support fields into the codes that no codec view has, and those codes into
 * package names. MissingCodecsOf picks the codes; PackagesAdding asks the finder about them, while
 * KeptPackagesAdding settles for answers already kept.
 */
#include "missing_codec_packages.h"

#include "codec_backend.h"
#include "codec_packages.h"

MissingCodecs MissingCodecsOf(const AviInfo& info, bool codecsKnown)
{
    MissingCodecs missing;
    if (!codecsKnown)
        return missing;
    // Zero support alone does not make a codec missing: with a view's answer unknown the code is
    // left out, since that view might have it.
    if (info.videoFourCC[0] != '\0' && info.videoSupported == 0 && info.videoViewsUnknown == 0)
        missing.compressor = info.streams[0].fccHandler;
    if (info.audioFormatTag != 0 && info.audioSupported == 0 && info.audioViewsUnknown == 0)
        missing.formatTag = static_cast<DWORD>(info.audioFormatTag);
    return missing;
}

MissingCodecs MissingCodecsOf(const AviInfo& info)
{
    if ((info.videoSupported != 0 && info.audioSupported != 0) || !CodecPackageFinderSet())
        return {};
    return MissingCodecsOf(info, CodecBackendLoadError().empty());
}

MissingCodecPackages PackagesAdding(const MissingCodecs& missing)
{
    MissingCodecPackages packages;
    if (missing.compressor)
        packages.video = PackagesAddingCompressor(*missing.compressor);
    if (missing.formatTag)
        packages.audio = PackagesAddingFormatTag(*missing.formatTag);
    return packages;
}

// Both codes need a kept answer: with the compressor's known and the tag's not, the result is
// nullopt, never half an answer. With no code missing it is an empty set, so no look-up follows.
std::optional<MissingCodecPackages> KeptPackagesAdding(const MissingCodecs& missing)
{
    MissingCodecPackages packages;
    if (missing.compressor) {
        std::optional<std::vector<std::string>> kept = KeptPackagesAddingCompressor(*missing.compressor);
        if (!kept)
            return std::nullopt;
        packages.video = *std::move(kept);
    }
    if (missing.formatTag) {
        std::optional<std::vector<std::string>> kept = KeptPackagesAddingFormatTag(*missing.formatTag);
        if (!kept)
            return std::nullopt;
        packages.audio = *std::move(kept);
    }
    return packages;
}

MissingCodecPackages PackagesAddingMissingCodecs(const AviInfo& info, bool codecsKnown)
{
    return PackagesAdding(MissingCodecsOf(info, codecsKnown));
}
