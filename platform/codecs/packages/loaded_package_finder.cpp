/*
 * Answers package questions through a finder that a shared library creates. Both question methods
 * go through Loaded(), which at the first question checks the file, opens it, finds the factory
 * symbol and keeps the finder made. Success or failure is remembered, and without a finder the
 * answer is an empty list. No lock is taken here, so questions must come one at a time, as
 * codec_packages.cpp asks them.
 */
#include "loaded_package_finder.h"

#include "codec_module.h"
#include "library_files.h"

#include <dlfcn.h>

#include <utility>

std::string DefaultPackageModulePath()
{
    const std::string codecModule = DefaultCodecModulePath();
    // The + 1 keeps the slash: "/a/b.so" gives "/a/". With no slash, npos + 1 wraps to 0 and only
    // the bare file name is left.
    return codecModule.substr(0, codecModule.rfind('/') + 1) + "libkinotell_packages.so";
}

LoadedPackageFinder::LoadedPackageFinder(std::string modulePath) : modulePath_(std::move(modulePath)) {}

// The module and its libraries stay loaded: GStreamer cannot be unloaded.
LoadedPackageFinder::~LoadedPackageFinder() = default;

CodecPackageFinder* LoadedPackageFinder::Loaded()
{
    if (tried_)
        return finder_.get();
    // Set before the attempt, so that a failed load is not tried again at each question.
    tried_ = true;
    // A file cut short would be mapped all the same and end the program.
    if (std::string cutShort = LibraryCutShort(modulePath_); !cutShort.empty()) {
        loadError_ = std::move(cutShort);
        return nullptr;
    }
    void* handle = dlopen(modulePath_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        loadError_ = why ? why : "cannot load " + modulePath_;
        return nullptr;
    }
    auto* create = reinterpret_cast<CreatePackageFinderFunction*>(dlsym(handle, createPackageFinderSymbol));
    if (!create) {
        loadError_ = modulePath_ + " has no " + createPackageFinderSymbol;
        return nullptr;
    }
    finder_.reset(create());
    return finder_.get();
}

std::vector<std::string> LoadedPackageFinder::PackagesForCompressor(FOURCC code)
{
    CodecPackageFinder* finder = Loaded();
    return finder ? finder->PackagesForCompressor(code) : std::vector<std::string>();
}

std::vector<std::string> LoadedPackageFinder::PackagesForFormatTag(WORD tag)
{
    CodecPackageFinder* finder = Loaded();
    return finder ? finder->PackagesForFormatTag(tag) : std::vector<std::string>();
}
