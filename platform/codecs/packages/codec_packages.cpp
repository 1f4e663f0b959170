#include "codec_packages.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

struct Answers {
    std::mutex mutex;
    CodecPackageFinder* finder = nullptr;
    std::map<FOURCC, std::vector<std::string>> compressors;
    std::map<DWORD, std::vector<std::string>> formatTags;
};

Answers& answers()
{
    static Answers kept;
    return kept;
}

template <typename Code, typename Ask>
std::vector<std::string> Kept(std::map<Code, std::vector<std::string>>& kept, Code code, Ask ask)
{
    const auto found = kept.find(code);
    if (found != kept.end())
        return found->second;
    return kept.emplace(code, ask()).first->second;
}

} // namespace

CodecPackageFinder* SetCodecPackageFinder(CodecPackageFinder* finder)
{
    Answers& a = answers();
    const std::lock_guard lock(a.mutex);
    a.compressors.clear();
    a.formatTags.clear();
    return std::exchange(a.finder, finder);
}

bool CodecPackageFinderSet()
{
    Answers& a = answers();
    const std::lock_guard lock(a.mutex);
    return a.finder != nullptr;
}

std::vector<std::string> PackagesAddingCompressor(FOURCC code)
{
    Answers& a = answers();
    const std::lock_guard lock(a.mutex);
    if (!a.finder)
        return {};
    return Kept(a.compressors, code, [&] { return a.finder->PackagesForCompressor(code); });
}

std::vector<std::string> PackagesAddingFormatTag(DWORD tag)
{
    Answers& a = answers();
    const std::lock_guard lock(a.mutex);
    // A format tag is 16 bits wide: no package decodes a wider one.
    if (!a.finder || tag > 0xFFFF)
        return {};
    return Kept(a.formatTags, tag, [&] { return a.finder->PackagesForFormatTag(static_cast<WORD>(tag)); });
}
