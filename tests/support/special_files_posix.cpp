/*
 * Makes a FIFO and a directory with film-like names and pairs them, and the null device, with the
 * expected read errors. Neither name may exist in dir beforehand.
 */
#include "special_files.h"

#include "file_read.h"

#include <stdexcept>

#include <sys/stat.h>

std::vector<SpecialFile> MakeSpecialFiles(const std::filesystem::path& dir)
{
    const std::string fifo = (dir / "pipe.avi").string();
    const std::string directory = (dir / "folder.avi").string();
    if (mkfifo(fifo.c_str(), 0600) != 0 || mkdir(directory.c_str(), 0700) != 0)
        throw std::runtime_error("cannot make a FIFO and a directory in " + dir.string());
    return {{fifo, fileReadIsFifo}, {directory, fileReadIsDirectory}, {"/dev/null", fileReadIsDevice}};
}
