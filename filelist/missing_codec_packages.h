#pragma once
// The packages that would add the codecs of a record that no codec view
// has (codec_packages.h). Asked only for such a codec: a file whose codecs
// are installed, or could not be asked about, costs nothing here.

#include "avi_info.h"

#include <optional>
#include <string>
#include <vector>

struct MissingCodecPackages {
    std::vector<std::string> video;
    std::vector<std::string> audio;
    bool Any() const { return !video.empty() || !audio.empty(); }
};

// The codes of a record that no view has, whose packages are asked.
struct MissingCodecs {
    std::optional<FOURCC> compressor;
    std::optional<DWORD> formatTag;
    bool Any() const { return compressor || formatTag; }
};

// codecsKnown: the codec libraries could be asked (no view failed to load).
MissingCodecs MissingCodecsOf(const AviInfo& info, bool codecsKnown);
// The same, asking the codec backend set whether it loaded, only when a
// codec is missing and a package finder is set. On the thread that uses
// the codec backend.
MissingCodecs MissingCodecsOf(const AviInfo& info);

// The packages, asked of the finder set: from any thread, at a cost the
// first time a code is asked.
MissingCodecPackages PackagesAdding(const MissingCodecs& missing);
// The answer kept from an earlier question, without asking nor waiting;
// nothing while a code was never asked.
std::optional<MissingCodecPackages> KeptPackagesAdding(const MissingCodecs& missing);

MissingCodecPackages PackagesAddingMissingCodecs(const AviInfo& info, bool codecsKnown);
