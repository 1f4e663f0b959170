/*
 * Lists the entries of a directory that match a name pattern and an attribute mask, one per call,
 * on top of readdir. findfirst opens the directory named in its pattern, while findfirstin borrows
 * one that is already open; both fill a FindListing, which startListing hands to the block before
 * findnext fetches the first entry. The block owns that listing until findnext returns -1,
 * findclose is called or the block is destroyed. Directories are opened by descriptor and known by
 * device and inode, so entering or reopening one that was replaced by another fails with
 * fileReadChanged.
 */
#include "find_file.h"
#include "find_file_testing.h"

#include "file_read.h"
#include "file_read_errno.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// PATH_MAX counts the terminating null, so a text of maxPath bytes is already too long.
const int maxPath = PATH_MAX;

// Owns the stream and, through it, the descriptor. Copying is deleted because two owners would
// close the same stream twice.
struct FindDirectory {
    FindDirectory() = default;
    FindDirectory(const FindDirectory&) = delete;
    FindDirectory& operator=(const FindDirectory&) = delete;
    ~FindDirectory()
    {
        if (dir != nullptr)
            closedir(dir); // closes the descriptor too
    }
    DIR* dir = nullptr;
    FindIdentity identity;
};

struct FindListing {
    FindListing() = default;
    FindListing(const FindListing&) = delete;
    FindListing& operator=(const FindListing&) = delete;
    std::unique_ptr<FindDirectory> owned; // a listing started from a path holds its directory
    // The directory being read: owned.get() after findfirst, the caller's after findfirstin, which
    // must then stay open while entries are fetched.
    FindDirectory* directory = nullptr;
    std::size_t dirTextLength = 0;
    std::string namePattern;
    int mask = 0;
};

namespace {

// Loaded once per yieldNext call, so an exchanged function takes effect from the next fetch, also
// in listings already started.
std::atomic<ReadDirectoryFunction> readDirectory = readdir;
std::atomic<std::size_t> directoriesOpened = 0;

FindIdentity IdentityOf(const struct stat& st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Takes fd, open on a directory, into a FindDirectory; nullptr with *error
// on failure, fd closed.
FindDirectory* Adopt(int fd, int* error)
{
    directoriesOpened.fetch_add(1, std::memory_order_relaxed);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        *error = FileReadErrorFromErrno(errno);
        // errno was read first, because close may overwrite it.
        close(fd);
        return nullptr;
    }
    auto directory = std::make_unique<FindDirectory>();
    directory->identity = IdentityOf(st);
    directory->dir = fdopendir(fd);
    if (directory->dir == nullptr) {
        *error = FileReadErrorFromErrno(errno);
        // fdopendir takes over the descriptor only on success, so it is closed here; the
        // destructor sees a null dir and does nothing.
        close(fd);
        return nullptr;
    }
    return directory.release();
}

FindDirectory* OpenByPath(const char* dir, int* error)
{
    // A pattern without a slash gives an empty directory text, which means the current directory.
    // O_DIRECTORY makes the open fail on anything else than a directory.
    const int fd = open(*dir == '\0' ? "." : dir, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = FileReadErrorFromErrno(errno);
        return nullptr;
    }
    return Adopt(fd, error);
}

DWORD kindAttributes(mode_t mode)
{
    if (S_ISDIR(mode))
        return FA_DIREC;
    if (S_ISREG(mode))
        return FA_ARCH;
    return FA_SYSTEM;
}

// The attribute word of a link: what it points to.
DWORD linkAttributes(int dirFd, const char* name)
{
    struct stat target {};
    // A link whose target cannot be looked up, such as a dangling one, counts as a link to a plain
    // file: FA_REPARSE | FA_ARCH.
    return FA_REPARSE | (fstatat(dirFd, name, &target, 0) == 0 ? kindAttributes(target.st_mode) : FA_ARCH);
}

// The attribute word and identity of one entry, or false when it vanished
// meanwhile. The listing's own type saves a stat for every entry but links
// and those of a file system that does not give the type.
bool entryAttributes(int dirFd, const dirent& entry, DWORD* attributes, FindIdentity* identity)
{
    DWORD attrib = 0;
    *identity = {0, static_cast<std::uint64_t>(entry.d_ino)};
    // The entry carries only an inode number, so the device stays 0 unless the default case stats
    // it. EnterFindDirectory takes device 0 to mean the parent's device.
    switch (entry.d_type) {
    case DT_REG: attrib = FA_ARCH; break;
    case DT_DIR: attrib = FA_DIREC; break;
    case DT_FIFO:
    case DT_SOCK:
    case DT_CHR:
    case DT_BLK: attrib = FA_SYSTEM; break;
    case DT_LNK: attrib = linkAttributes(dirFd, entry.d_name); break;
    default: {
        struct stat st {};
        if (fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        *identity = IdentityOf(st);
        attrib = S_ISLNK(st.st_mode) ? linkAttributes(dirFd, entry.d_name) : kindAttributes(st.st_mode);
    }
    }
    if (entry.d_name[0] == '.')
        attrib |= FA_HIDDEN;
    *attributes = attrib;
    return true;
}

// Advances to the next entry that matches and passes; false at the end,
// with block.ff_error set when the listing failed instead of ending.
bool yieldNext(FindListing& listing, ffblk& block)
{
    DIR* dir = listing.directory->dir;
    const ReadDirectoryFunction next = readDirectory.load(std::memory_order_relaxed);
    for (;;) {
        // readdir returns null both at the end and on failure, and leaves errno alone at the end:
        // only a cleared errno tells them apart.
        errno = 0;
        const dirent* entry = next(dir);
        if (entry == nullptr) {
            block.ff_error = errno == 0 ? fileReadOk : FileReadErrorFromErrno(errno);
            return false;
        }
        const std::size_t nameLength = std::strlen(entry->d_name);
        // A name that does not fit with its null is skipped, not cut, since a cut name would name
        // another file or none.
        if (nameLength >= sizeof block.ff_name)
            continue;
        // With maxPath 4096 and a directory text of 4000 bytes, a name of 95 bytes passes and one
        // of 96 is skipped.
        if (listing.dirTextLength + nameLength >= static_cast<std::size_t>(maxPath))
            continue;
        // Matched before the attributes are asked for, so that a name that does not match costs no
        // stat.
        if (!MatchesNamePattern(listing.namePattern, entry->d_name))
            continue;
        DWORD attributes = 0;
        FindIdentity identity;
        if (!entryAttributes(dirfd(dir), *entry, &attributes, &identity))
            continue;
        if (!PassesAttributeMask(attributes, listing.mask))
            continue;
        block.ff_attrib = attributes;
        block.ff_identity = identity;
        std::memcpy(block.ff_name, entry->d_name, nameLength + 1);
        return true;
    }
    return false;
}

// The stream has one read position, shared by all listings on the same directory: starting a
// second one moves the first. The rewind lets a borrowed directory be listed again after an
// earlier listing read it to its end.
int startListing(std::unique_ptr<FindListing> listing, ffblk* block)
{
    rewinddir(listing->directory->dir);
    block->ff_listing = listing.release();
    return findnext(block);
}

} // namespace

ffblk::~ffblk()
{
    findclose(this);
}

int findfirst(const char* pattern, ffblk* block, int attrib)
{
    findclose(block);
    block->ff_error = fileReadOk;
    const std::string_view text(pattern);
    if (text.size() >= static_cast<std::size_t>(maxPath)) {
        block->ff_error = fileReadNameTooLong;
        return -1;
    }
    const std::size_t slash = text.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;

    auto listing = std::make_unique<FindListing>();
    const std::string directory(text.substr(0, nameStart));
    int error = 0;
    listing->owned.reset(OpenByPath(directory.c_str(), &error));
    if (listing->owned == nullptr) {
        block->ff_error = error;
        return -1;
    }
    listing->directory = listing->owned.get();
    listing->dirTextLength = directory.size();
    listing->namePattern.assign(text.substr(nameStart));
    listing->mask = attrib;
    return startListing(std::move(listing), block);
}

int findfirstin(FindDirectory* directory, std::size_t dirTextLength, const char* namePattern, ffblk* block,
                int attrib)
{
    findclose(block);
    block->ff_error = fileReadOk;
    auto listing = std::make_unique<FindListing>();
    listing->directory = directory;
    listing->dirTextLength = dirTextLength;
    listing->namePattern = namePattern;
    listing->mask = attrib;
    return startListing(std::move(listing), block);
}

// Closes the listing at the end or on failure, so further calls return -1 at once. ff_error tells
// the two apart.
int findnext(ffblk* block)
{
    if (block->ff_listing == nullptr)
        return -1;
    if (yieldNext(*block->ff_listing, *block))
        return 0;
    findclose(block);
    return -1;
}

// Leaves ff_error alone, so the reason is still there after findnext has closed the listing. A
// second call finds null and does nothing.
void findclose(ffblk* block)
{
    FindListing* listing = block->ff_listing;
    if (listing == nullptr)
        return;
    block->ff_listing = nullptr;
    delete listing;
}

FindDirectory* OpenFindDirectory(const char* dir, int* error)
{
    FindDirectory* directory = OpenByPath(dir, error);
    if (directory == nullptr)
        return nullptr;
    // Looking up "." needs the same search permission as opening an entry.
    struct stat st {};
    if (fstatat(dirfd(directory->dir), ".", &st, 0) != 0) {
        *error = FileReadErrorFromErrno(errno);
        CloseFindDirectory(directory);
        return nullptr;
    }
    return directory;
}

// Opens first and compares afterwards, on the descriptor itself, so nothing can be swapped between
// check and use. A listed identity {0, 57} under a parent on device 8 must open as {8, 57}.
FindDirectory* EnterFindDirectory(FindDirectory* parent, const char* name, const FindIdentity& identity, int* error)
{
    const int parentFd = dirfd(parent->dir);
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // O_NOFOLLOW met a link, O_DIRECTORY something else: not what was listed.
        *error = (errno == ELOOP || errno == ENOTDIR) ? fileReadChanged : FileReadErrorFromErrno(errno);
        return nullptr;
    }
    FindDirectory* directory = Adopt(fd, error);
    if (directory == nullptr)
        return nullptr;
    const FindIdentity opened = directory->identity;
    bool same = opened.inode == identity.inode
        && opened.device == (identity.device != 0 ? identity.device : parent->identity.device);
    // An identity with a device came from a stat already, so a mismatch there is final.
    if (!same && identity.device == 0) {
        // A mount point, or a file system whose listing numbers entries its
        // own way: the listing's number is not the directory's. Ask again.
        struct stat st {};
        same = fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
            && IdentityOf(st).device == opened.device && IdentityOf(st).inode == opened.inode;
    }
    if (!same) {
        *error = fileReadChanged;
        CloseFindDirectory(directory);
        return nullptr;
    }
    return directory;
}

// Needs a full identity, as FindDirectoryIdentity gives: a device of 0 is not replaced by a
// parent's here.
FindDirectory* ReopenFindDirectory(const char* dir, const FindIdentity& identity, int* error)
{
    FindDirectory* directory = OpenByPath(dir, error);
    if (directory != nullptr && !(directory->identity == identity)) {
        *error = fileReadChanged;
        CloseFindDirectory(directory);
        return nullptr;
    }
    return directory;
}

FindIdentity FindDirectoryIdentity(const FindDirectory* directory)
{
    return directory->identity;
}

void CloseFindDirectory(FindDirectory* directory)
{
    delete directory;
}

// Returns the function in use before, so that a test can put it back.
ReadDirectoryFunction SetReadDirectoryForTesting(ReadDirectoryFunction function)
{
    return readDirectory.exchange(function);
}

std::size_t DirectoriesOpenedForTesting()
{
    return directoriesOpened.load(std::memory_order_relaxed);
}
