#pragma once
// The packages of APT's lists that would add a codec: those not installed,
// of the machine's own architecture, whose candidate version's record lists
// in Gstreamer-Decoders caps that can meet the caps GStreamer's AVI demuxer
// gives the codec (the riff library's, from the FourCC or the format tag).
//
// APT's cache is opened read-only at the first question about a code the
// demuxer knows, and the caps of every such record parsed once: no lock is
// taken, and where the cache folder could be written the cache is built in
// memory instead. Lists
// missing, a cache that cannot be built, GStreamer failing to start: no
// package is named. A caps entry GStreamer cannot parse is passed over.

#include "codec_packages.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct AptPackageOptions {
    // The root APT's folders lie under ("Dir"); empty: the system's.
    std::string root;
    // Settings applied after APT's own configuration ("Dir::Cache::pkgcache").
    std::vector<std::pair<std::string, std::string>> settings;
};

class AptPackageFinder final : public CodecPackageFinder {
public:
    explicit AptPackageFinder(AptPackageOptions options = {});
    ~AptPackageFinder() override;
    AptPackageFinder(const AptPackageFinder&) = delete;
    AptPackageFinder& operator=(const AptPackageFinder&) = delete;

    std::vector<std::string> PackagesForCompressor(FOURCC code) override;
    std::vector<std::string> PackagesForFormatTag(WORD tag) override;

    // Why no package can be named (APT's or GStreamer's error), once the
    // first question opened the lists; empty when they opened.
    const std::string& OpenError();

private:
    struct Decoders;
    bool StartGStreamer();
    Decoders& Opened();

    AptPackageOptions options_;
    bool gstreamerTried_ = false;
    std::string gstreamerError_;
    std::unique_ptr<Decoders> decoders_;
};
