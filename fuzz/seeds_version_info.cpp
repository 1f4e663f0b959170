// Writes the starting corpus of fuzz_version_info: small PE images with
// version resources of the shapes the reader's tests build (named entries,
// several languages, other resource types before the version, sections that
// run past the end of the file), and the bare resources, one file each, into
// the directory given.

#include "pe_builder.h"
#include "seed_files.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

void put32(pe::Bytes& b, std::size_t at, std::uint32_t v)
{
    for (std::size_t i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Where the resource section's header lies: the builder writes .text, then .rsrc.
std::size_t ResourceSectionHeader(const pe::Bytes& image)
{
    const std::size_t peHeader = image[0x3C] | image[0x3D] << 8;
    const std::size_t optionalSize = image[peHeader + 20] | image[peHeader + 21] << 8;
    return peHeader + 24 + optionalSize + 40;
}

// The image with its resource section's raw data said to start past the end
// of the file.
pe::Bytes ResourcesPastTheEnd(pe::Bytes image)
{
    put32(image, ResourceSectionHeader(image) + 20, static_cast<std::uint32_t>(image.size() + 0x200));
    return image;
}

// The image with its resource section said to be far longer than the file.
pe::Bytes ResourcesLongerThanTheFile(pe::Bytes image)
{
    put32(image, ResourceSectionHeader(image) + 16, 0x7FFFFFFF);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    const pe::Bytes typical = pe::versionResource(
        "040904E4", {{"CompanyName", u"Acme"}, {"FileDescription", u"Codec"}, {"FileVersion", u"1.0"}},
        pe::Translation{0x0409, 0x04E4});
    const pe::Bytes german = pe::versionResource("040704B0", {{"FileDescription", u"Société 映像"}},
                                                 pe::Translation{0x0407, 0x04B0});
    const pe::Bytes big = pe::versionResource(
        "040904E4", {{"FileDescription", u"Near"}, {"Comments", std::u16string(2200, u'x')}, {"CompanyName", u"Far"}},
        pe::Translation{0x0409, 0x04E4});
    // The FileVersion value fills resource bytes 4088 to 4095, the last ones
    // a 4096-byte block holds; CompanyName starts right after.
    const pe::Bytes edge = pe::versionResource("040904E4",
                                               {{"FileDescription", u"Near"},
                                                {"Comments", std::u16string(1913, u'x')},
                                                {"FileVersion", u"1.2"},
                                                {"CompanyName", u"Far"}},
                                               pe::Translation{0x0409, 0x04E4});

    const std::vector<Seed> seeds = {
        {"pe32", pe::image(typical)},
        {"pe32plus", pe::image(german, {.pe32Plus = true})},
        {"only-version", pe::image(typical, {.otherResourcesFirst = false})},
        {"big", pe::image(big)},
        {"edge", pe::image(edge)},
        {"no-version", pe::imageWithoutVersion()},
        {"named-languages", pe::image(typical, {.languages = {0x407, 0x409, 0x40C}, .namedVersion = true})},
        {"named-languages-pe32plus",
         pe::image(german, {.pe32Plus = true, .otherResourcesFirst = false, .languages = {0x409, 0x407}, .namedVersion = true})},
        {"resources-past-end", ResourcesPastTheEnd(pe::image(typical))},
        {"resources-longer-than-file", ResourcesLongerThanTheFile(pe::image(typical))},
        {"cut-in-resource", [&] {
             pe::Bytes cut = pe::image(big);
             cut.resize(cut.size() - 3000);
             return cut;
         }()},
        {"resource", typical},
        {"resource-german", german},
    };
    return WriteSeedFiles(argc, argv, seeds);
}
