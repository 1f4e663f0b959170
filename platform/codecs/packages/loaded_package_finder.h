#pragma once
// The finder over APT's lists built as a loadable module, loaded at the
// first question: libapt-pkg and GStreamer are loaded neither at start-up
// nor for a file whose codecs are installed, and the programs run where
// they are missing (nothing is named then).

#include "codec_packages.h"

#include <memory>
#include <string>

// The one symbol the module exports: a new finder, owned by the caller.
extern "C" using CreatePackageFinderFunction = CodecPackageFinder*();
inline constexpr const char* createPackageFinderSymbol = "KinotellCreatePackageFinder";

class LoadedPackageFinder final : public CodecPackageFinder {
public:
    explicit LoadedPackageFinder(std::string modulePath);
    ~LoadedPackageFinder() override;
    LoadedPackageFinder(const LoadedPackageFinder&) = delete;
    LoadedPackageFinder& operator=(const LoadedPackageFinder&) = delete;

    std::vector<std::string> PackagesForCompressor(FOURCC code) override;
    std::vector<std::string> PackagesForFormatTag(WORD tag) override;

    // Why the module could not be loaded, once it was tried; empty when it
    // loaded or was not tried yet.
    const std::string& LoadError() const { return loadError_; }

private:
    CodecPackageFinder* Loaded();

    std::string modulePath_;
    bool tried_ = false;
    std::unique_ptr<CodecPackageFinder> finder_;
    std::string loadError_;
};

// <program's directory>/../lib/kinotell/libkinotell_packages.so.
std::string DefaultPackageModulePath();
