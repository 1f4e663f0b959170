#include "directory_scan.h"

#include "find_file.h"
#include "paths.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Directories held open at once at most, the named one included. Deeper
// levels give theirs up and open it again by its path, checked to be the
// same directory, when the walk climbs back to them: one opening per level
// climbed back to, however deep the tree.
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
        : addFile_(addFile), onError_(onError),
          // A quarter of the descriptors free: the readers and the codec
          // libraries want theirs too.
          openLevels_(std::clamp<std::size_t>(FreeDescriptors() / 4, 2, openLevels))
    {
    }

    void Run(const std::string& dir, bool recurse)
    {
        int error = 0;
        DirectoryHandle top = OpenRetrying([&] { return OpenFindDirectory(dir.c_str(), &error); }, error);
        if (top == nullptr) {
            Report(dir, error);
            return;
        }
        const FindIdentity identity = FindDirectoryIdentity(top.get());
        levels_.push_back(Level{dir, identity, std::move(top), {}, 0});
        if (!ListFiles(levels_.back()) || !recurse)
            return;
        ListSubdirectories(levels_.back());

        while (!levels_.empty()) {
            Level& level = levels_.back();
            if (level.next == level.subdirectories.size()) {
                levels_.pop_back();
                continue;
            }
            const Subdirectory subdirectory = level.subdirectories[level.next++];
            if (level.handle == nullptr && !Reopen(level)) {
                level.next = level.subdirectories.size(); // moved away meanwhile: its rest is out of reach
                continue;
            }
            DirectoryHandle child = OpenRetrying(
                [&] {
                    return EnterFindDirectory(level.handle.get(), subdirectory.name.c_str(), subdirectory.identity,
                                              &error);
                },
                error);
            const std::string childDir = level.dir + subdirectory.name + pathSeparator;
            if (child == nullptr) {
                Report(childDir, error);
                continue;
            }
            const FindIdentity childIdentity = FindDirectoryIdentity(child.get());
            levels_.push_back(Level{childDir, childIdentity, std::move(child), {}, 0});
            GiveUpOldHandle(levels_.size() - 1);
            if (ListFiles(levels_.back()))
                ListSubdirectories(levels_.back());
        }
    }

private:
    // False when the listing failed (told already).
    bool ListFiles(Level& level)
    {
        ffblk block;
        int done = findfirstin(level.handle.get(), level.dir.size(), "*.avi", &block, FA_RDONLY | FA_ARCH);
        for (; done == 0; done = findnext(&block))
            // The listing already left out paths too long.
            addFile_(level.dir + block.ff_name,
                     ListedFile{(block.ff_attrib & (FA_ARCH | FA_REPARSE)) == FA_ARCH ? ListedAs::RegularFile
                                                                                      : ListedAs::Unknown,
                                level.identity});
        return ListingEnded(level, block);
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
        ListingEnded(level, block);
    }

    // A listing that failed part-way is told like one that could not start:
    // what it gave so far stays given.
    bool ListingEnded(const Level& level, const ffblk& block)
    {
        if (block.ff_error == fileReadOk)
            return true;
        Report(level.dir, block.ff_error);
        return false;
    }

    // Level index has just been opened: the level openLevels_ - 1 above it
    // gives its directory up (the named directory never does).
    void GiveUpOldHandle(std::size_t index)
    {
        if (index >= openLevels_)
            levels_[index - (openLevels_ - 1)].handle.reset();
    }

    // Opens a level given up again, by its path: only the directory it was.
    bool Reopen(Level& level)
    {
        int error = 0;
        level.handle = OpenRetrying([&] { return ReopenFindDirectory(level.dir.c_str(), level.identity, &error); },
                                    error);
        if (level.handle == nullptr) {
            Report(level.dir, error);
            return false;
        }
        return true;
    }

    // Runs open until it gives a directory or fails for a reason of its
    // own. Out of descriptors, the walk gives back every directory it holds
    // but the named one and the last level (which open may need), holds
    // fewer from then on, and tries again after a moment.
    template <typename Open>
    DirectoryHandle OpenRetrying(const Open& open, const int& error)
    {
        DescriptorWait wait;
        for (;;) {
            DirectoryHandle handle(open());
            if (handle != nullptr || error != fileReadTooManyOpen)
                return handle;
            for (std::size_t i = 1; i + 1 < levels_.size(); ++i)
                levels_[i].handle.reset();
            openLevels_ = std::max<std::size_t>(openLevels_ / 2, 2);
            if (!wait.Wait())
                return handle;
        }
    }

    void Report(const std::string& dir, int error) const
    {
        if (onError_)
            onError_(dir, error);
    }

    const ScanFileHandler& addFile_;
    const ScanErrorHandler& onError_;
    std::size_t openLevels_;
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
        dir, recurse, [&addFile](const std::string& path, const ListedFile&) { addFile(path); }, onError);
}
