#include "directory_scan.h"

#include "find_file.h"
#include "paths.h"

#include <algorithm>

namespace {

bool fitsPath(const std::string& dir, const char* name, const char* suffix)
{
    return dir.size() + std::char_traits<char>::length(name) + std::char_traits<char>::length(suffix)
        < static_cast<std::size_t>(kMaxPath);
}

} // namespace

std::string DirectoryOfPath(const std::string& path)
{
    const auto separator = std::find_if(path.rbegin(), path.rend(), IsPathSeparator);
    return std::string(path.begin(), separator.base());
}

void ScanDirectoryWith(const std::string& dir, bool recurse,
                       const std::function<void(const std::string& path)>& addFile)
{
    if (dir.size() + 5 >= static_cast<std::size_t>(kMaxPath)) // room for "*.avi"
        return;

    const char separator[] = {kPathSeparator, '\0'};
    ffblk block;
    for (int done = findfirst((dir + "*.avi").c_str(), &block, FA_RDONLY | FA_ARCH); done == 0;
         done = findnext(&block)) {
        addFile(dir + block.ff_name); // the listing already left out paths too long
    }
    if (!recurse)
        return;

    for (int done = findfirst((dir + "*.*").c_str(), &block, FA_DIREC); done == 0; done = findnext(&block)) {
        // Exactly the directory bit: read-only, hidden and linked directories stay out.
        if (block.ff_attrib != static_cast<DWORD>(FA_DIREC) || block.ff_name[0] == '.')
            continue;
        if (fitsPath(dir, block.ff_name, separator))
            ScanDirectoryWith(dir + block.ff_name + separator, recurse, addFile);
    }
}
