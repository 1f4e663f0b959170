#pragma once
// The packages that would add the codecs of a record that no codec view
// has (codec_packages.h). Asked only for such a codec: a file whose codecs
// are installed, or could not be asked about, costs nothing here.

#include "avi_info.h"

#include <string>
#include <vector>

struct MissingCodecPackages {
    std::vector<std::string> video;
    std::vector<std::string> audio;
    bool Any() const { return !video.empty() || !audio.empty(); }
};

// codecsKnown: the codec libraries could be asked (no view failed to load).
MissingCodecPackages PackagesAddingMissingCodecs(const AviInfo& info, bool codecsKnown);
// The same, asking the codec backend set whether it loaded, only when a
// codec is missing and a package finder is set.
MissingCodecPackages PackagesAddingMissingCodecs(const AviInfo& info);
