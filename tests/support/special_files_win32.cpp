/*
 * Makes a directory named like a film and pairs it, and the NUL device, with the read errors
 * expected for them.
 */
#include "special_files.h"

#include "file_read.h"

#include <stdexcept>

#include <direct.h>

std::vector<SpecialFile> MakeSpecialFiles(const std::filesystem::path& dir)
{
    const std::string directory = (dir / "folder.avi").string();
    if (_mkdir(directory.c_str()) != 0)
        throw std::runtime_error("cannot make a directory in " + dir.string());
    return {{directory, fileReadIsDirectory}, {"NUL", fileReadIsDevice}};
}
