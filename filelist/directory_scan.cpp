#include "directory_scan.h"

#include "find_file.h"
#include "paths.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Directories held open at once, the named one included. Deeper levels give
// theirs up and reopen it, from the nearest open level, when the walk climbs
// back to them.
constexpr std::size_t openLevels = 16;

struct DirectoryCloser {
    void operator()(FindDirectory* directory) const { CloseFindDirectory(directory); }
};
using DirectoryHandle = std::unique_ptr<FindDirectory, DirectoryCloser>;

struct Subdirectory {
    std::string name;
    FindIdentity identity; // as the parent's listing gave it
};

struct Level {
    std::string dir;       // directory text ending in the separator
    std::string name;      // its name in the level above
    FindIdentity identity; // of the directory itself, once opened
    DirectoryHandle handle; // empty while given up
    std::vector<Subdirectory> subdirectories;
    std::size_t next = 0;  // the next subdirectory to enter
};

bool fitsPath(const std::string& dir, const char* name, const char* suffix)
{
    return dir.size() + std::char_traits<char>::length(name) + std::char_traits<char>::length(suffix)
        < static_cast<std::size_t>(maxPath);
}

class Walk {
public:
    Walk(const ScanFileHandler& addFile, const ScanErrorHandler& onError)
        : addFile_(addFile), onError_(onError)
    {
    }

    void Run(const std::string& dir, bool recurse)
    {
        int error = 0;
        DirectoryHandle top(OpenFindDirectory(dir.c_str(), &error));
        if (top == nullptr) {
            Report(dir, error);
            return;
        }
        const FindIdentity identity = FindDirectoryIdentity(top.get());
        levels_.push_back(Level{dir, std::string(), identity, std::move(top), {}, 0});
        ListFiles(levels_.back());
        if (!recurse)
            return;
        ListSubdirectories(levels_.back());

        while (!levels_.empty()) {
            Level& level = levels_.back();
            if (level.next == level.subdirectories.size()) {
                levels_.pop_back();
                continue;
            }
            const Subdirectory subdirectory = level.subdirectories[level.next++];
            if (level.handle == nullptr && !Reopen(levels_.size() - 1)) {
                level.next = level.subdirectories.size(); // moved away meanwhile: its rest is out of reach
                continue;
            }
            DirectoryHandle child(
                EnterFindDirectory(level.handle.get(), subdirectory.name.c_str(), subdirectory.identity, &error));
            const std::string childDir = level.dir + subdirectory.name + pathSeparator;
            if (child == nullptr) {
                Report(childDir, error);
                continue;
            }
            const FindIdentity childIdentity = FindDirectoryIdentity(child.get());
            levels_.push_back(Level{childDir, subdirectory.name, childIdentity, std::move(child), {}, 0});
            GiveUpOldHandle(levels_.size() - 1);
            ListFiles(levels_.back());
            ListSubdirectories(levels_.back());
        }
    }

private:
    void ListFiles(Level& level)
    {
        ffblk block;
        for (int done = findfirstin(level.handle.get(), level.dir.size(), "*.avi", &block, FA_RDONLY | FA_ARCH);
             done == 0; done = findnext(&block))
            // The listing already left out paths too long.
            addFile_(level.dir + block.ff_name, (block.ff_attrib & (FA_ARCH | FA_REPARSE)) == FA_ARCH
                                                    ? ListedAs::RegularFile
                                                    : ListedAs::Unknown);
    }

    void ListSubdirectories(Level& level)
    {
        const char separator[] = {pathSeparator, '\0'};
        ffblk block;
        for (int done = findfirstin(level.handle.get(), level.dir.size(), "*.*", &block, FA_DIREC); done == 0;
             done = findnext(&block)) {
            if (!IsWalkedDirectory(block.ff_attrib) || block.ff_name[0] == '.')
                continue;
            if (fitsPath(level.dir, block.ff_name, separator))
                level.subdirectories.push_back({block.ff_name, block.ff_identity});
        }
    }

    // Level index has just been opened: the level openLevels - 1 above it
    // gives its directory up (the named directory never does).
    void GiveUpOldHandle(std::size_t index)
    {
        if (index >= openLevels)
            levels_[index - (openLevels - 1)].handle.reset();
    }

    // Opens the levels down to index again from the nearest one still open,
    // each checked against the directory it was when first entered.
    bool Reopen(std::size_t index)
    {
        std::size_t open = index;
        while (levels_[open].handle == nullptr)
            --open; // the named directory stays open
        for (std::size_t i = open + 1; i <= index; ++i) {
            int error = 0;
            levels_[i].handle.reset(EnterFindDirectory(levels_[i - 1].handle.get(), levels_[i].name.c_str(),
                                                       levels_[i].identity, &error));
            if (levels_[i].handle == nullptr) {
                Report(levels_[i].dir, error);
                return false;
            }
            GiveUpOldHandle(i);
        }
        return true;
    }

    void Report(const std::string& dir, int error) const
    {
        if (onError_)
            onError_(dir, error);
    }

    const ScanFileHandler& addFile_;
    const ScanErrorHandler& onError_;
    std::vector<Level> levels_;
};

} // namespace

std::string DirectoryOfPath(const std::string& path)
{
    const auto separator = std::find_if(path.rbegin(), path.rend(), IsPathSeparator);
    return std::string(path.begin(), separator.base());
}

void ScanDirectoryWith(const std::string& dir, bool recurse, const ScanFileHandler& addFile,
                       const ScanErrorHandler& onError)
{
    Walk(addFile, onError).Run(dir, recurse);
}

void ScanDirectoryWith(const std::string& dir, bool recurse,
                       const std::function<void(const std::string& path)>& addFile, const ScanErrorHandler& onError)
{
    ScanDirectoryWith(
        dir, recurse, [&addFile](const std::string& path, ListedAs) { addFile(path); }, onError);
}
