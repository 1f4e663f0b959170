#include "codec_packages.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

// asking is held across a question to the finder, so that it is asked one
// question at a time and is not replaced while it answers; mutex guards the
// finder's pointer and the answers kept, and is never held across a
// question, so a kept answer is read without waiting for one. asking is
// taken before mutex.
struct Answers {
    std::mutex asking;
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

template <typename Code>
std::optional<std::vector<std::string>> Kept(const std::map<Code, std::vector<std::string>>& kept, Code code)
{
    const auto found = kept.find(code);
    if (found == kept.end())
        return std::nullopt;
    return found->second;
}

template <typename Code, typename Ask>
std::vector<std::string> Asked(std::map<Code, std::vector<std::string>> Answers::*kept, Code code, Ask ask)
{
    Answers& a = answers();
    const std::lock_guard asking(a.asking);
    CodecPackageFinder* finder = nullptr;
    {
        const std::lock_guard lock(a.mutex);
        if (!a.finder)
            return {};
        if (std::optional<std::vector<std::string>> answer = Kept(a.*kept, code))
            return *std::move(answer);
        finder = a.finder;
    }
    std::vector<std::string> answer = ask(*finder);
    const std::lock_guard lock(a.mutex);
    return (a.*kept).emplace(code, std::move(answer)).first->second;
}

// A format tag is 16 bits wide: no package decodes a wider one.
constexpr DWORD widestFormatTag = 0xFFFF;

} // namespace

CodecPackageFinder* SetCodecPackageFinder(CodecPackageFinder* finder)
{
    Answers& a = answers();
    const std::lock_guard asking(a.asking);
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
    return Asked(&Answers::compressors, code,
                 [code](CodecPackageFinder& finder) { return finder.PackagesForCompressor(code); });
}

std::vector<std::string> PackagesAddingFormatTag(DWORD tag)
{
    if (tag > widestFormatTag)
        return {};
    return Asked(&Answers::formatTags, tag, [tag](CodecPackageFinder& finder) {
        return finder.PackagesForFormatTag(static_cast<WORD>(tag));
    });
}

std::optional<std::vector<std::string>> KeptPackagesAddingCompressor(FOURCC code)
{
    Answers& a = answers();
    const std::lock_guard lock(a.mutex);
    if (!a.finder)
        return std::vector<std::string>();
    return Kept(a.compressors, code);
}

std::optional<std::vector<std::string>> KeptPackagesAddingFormatTag(DWORD tag)
{
    Answers& a = answers();
    const std::lock_guard lock(a.mutex);
    if (!a.finder || tag > widestFormatTag)
        return std::vector<std::string>();
    return Kept(a.formatTags, tag);
}
