/*
 * Writes each seed as a binary file under the directory given on the command line, stopping at the
 * first failure and leaving the files already written in place.
 */
#include "seed_files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int WriteSeedFiles(int argc, char** argv, const std::vector<Seed>& seeds)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // An existing directory is kept, so seeds join the corpus already there and replace files of
    // the same name.
    std::filesystem::create_directories(dir);
    for (const auto& [name, bytes] : seeds) {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (dir / name).c_str());
            return 1;
        }
    }
    return 0;
}
