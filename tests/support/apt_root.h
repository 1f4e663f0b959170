#pragma once
// A scratch APT root for the package finder's tests: a flat repository's
// Packages list, as `apt-get update` leaves it, and dpkg's status, built
// from records given as text.

#include "riff_builder.h"

#include <string>
#include <utility>
#include <vector>

struct AptRecord {
    std::string package;
    std::string architecture = "amd64";
    std::string decoders; // Gstreamer-Decoders; empty: no such field
};

class AptRoot {
public:
    // available: the list's records; installed: dpkg's status (each
    // installed). withLists false leaves out the list, as before the first
    // `apt-get update`.
    AptRoot(const std::vector<AptRecord>& available, const std::vector<AptRecord>& installed, bool withLists = true);

    std::string Root() const { return dir_.path().string(); }
    // The settings a finder over this root takes: the machine's own
    // architecture amd64, i386 beside it, the cache files named as APT's
    // defaults name them.
    std::vector<std::pair<std::string, std::string>> Settings() const;
    // The files below var/cache/apt, which a finder must leave untouched.
    std::vector<std::string> CacheFiles() const;

private:
    riff::TempDir dir_;
};
