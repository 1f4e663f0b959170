// Writes the starting corpus of fuzz_version_info: small PE images with
// version resources of the shapes the reader's tests build, and the bare
// resources, one file each, into the directory given.

#include "pe_builder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);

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

    const std::vector<std::pair<const char*, pe::Bytes>> seeds = {
        {"pe32", pe::image(typical)},
        {"pe32plus", pe::image(german, {.pe32Plus = true})},
        {"only-version", pe::image(typical, {.otherResourcesFirst = false})},
        {"big", pe::image(big)},
        {"edge", pe::image(edge)},
        {"no-version", pe::imageWithoutVersion()},
        {"resource", typical},
        {"resource-german", german},
    };
    for (const auto& [name, bytes] : seeds) {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
