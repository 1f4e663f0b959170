#include "file_read.h"
#include "file_read_errno.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int KindError(mode_t mode)
{
    if (S_ISDIR(mode))
        return fileReadIsDirectory;
    if (S_ISFIFO(mode))
        return fileReadIsFifo;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return fileReadIsDevice;
    if (S_ISSOCK(mode))
        return fileReadIsSocket;
    return fileReadOther;
}

FileStart Failed(int error)
{
    return {error, 0, 0};
}

// Opens the regular file that the link path leads to, the one seen by stat.
// The link is resolved into a path-only descriptor, which opens nothing, and
// that very file is then opened through /proc: a link switched to a device
// meanwhile cannot lead the open there. Without /proc, the path is opened and
// the caller's check finds a switch afterwards. -1 with *error on failure.
int OpenThroughLink(const char* path, const struct stat& seen, int* error)
{
    const int pathFd = open(path, O_PATH | O_CLOEXEC);
    if (pathFd < 0) {
        *error = FileReadErrorFromErrno(errno);
        return -1;
    }
    struct stat st {};
    if (fstat(pathFd, &st) != 0 || st.st_dev != seen.st_dev || st.st_ino != seen.st_ino) {
        close(pathFd);
        *error = fileReadChanged;
        return -1;
    }
    char held[40];
    std::snprintf(held, sizeof held, "/proc/self/fd/%d", pathFd);
    int fd = open(held, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        *error = FileReadErrorFromErrno(errno);
    close(pathFd);
    return fd;
}

// Opens a path that lstat saw as a regular file, never through a link that
// took its place: -1 with *error on failure.
int OpenWithoutLink(const char* path, int* error)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        *error = errno == ELOOP ? fileReadChanged : FileReadErrorFromErrno(errno);
    return fd;
}

// Reads from an open descriptor that fstat found to be a regular file, and
// closes it.
FileStart ReadOpened(int fd, const struct stat& st, std::uint8_t* buffer, std::size_t capacity)
{
    ssize_t got;
    do
        got = read(fd, buffer, capacity);
    while (got < 0 && errno == EINTR);
    close(fd);
    return {fileReadOk, got > 0 ? static_cast<std::size_t>(got) : 0, static_cast<std::uint64_t>(st.st_size)};
}

// What the path is, found before anything is opened: stat opens nothing, so
// a FIFO or a device is refused without blocking or side effects. Then the
// open itself does not follow a link where lstat saw none, opens through a
// link only the file that stat saw, and fstat must find that very file, or
// something was swapped in between.
FileStart ReadLookingFirst(const char* path, std::uint8_t* buffer, std::size_t capacity)
{
    struct stat seen {};
    if (lstat(path, &seen) != 0)
        return Failed(FileReadErrorFromErrno(errno));
    const bool link = S_ISLNK(seen.st_mode);
    if (link && stat(path, &seen) != 0)
        return Failed(FileReadErrorFromErrno(errno));
    if (!S_ISREG(seen.st_mode))
        return Failed(KindError(seen.st_mode));

    int error = fileReadOk;
    const int fd = link ? OpenThroughLink(path, seen, &error) : OpenWithoutLink(path, &error);
    if (fd < 0)
        return Failed(error);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        error = FileReadErrorFromErrno(errno);
        close(fd);
        return Failed(error);
    }
    if (st.st_dev != seen.st_dev || st.st_ino != seen.st_ino || !S_ISREG(st.st_mode)) {
        close(fd);
        return Failed(fileReadChanged);
    }
    return ReadOpened(fd, st, buffer, capacity);
}

// The listing has just seen a regular file here, which is what the look
// first would find: the name is opened at once in dirFd, never through a
// link. A link put in its place since is read the careful way, by its whole
// path; anything else that took its place is closed unread.
FileStart ReadListedFile(int dirFd, const char* name, const char* path, std::uint8_t* buffer, std::size_t capacity)
{
    const int fd = openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ELOOP)
            return ReadLookingFirst(path, buffer, capacity);
        return Failed(FileReadErrorFromErrno(errno));
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int error = FileReadErrorFromErrno(errno);
        close(fd);
        return Failed(error);
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return Failed(fileReadChanged);
    }
    return ReadOpened(fd, st, buffer, capacity);
}

constexpr std::size_t heldDirectories = 4;

} // namespace

FileStart ReadFileStart(const char* path, std::uint8_t* buffer, std::size_t capacity, ListedAs listed)
{
    return listed == ListedAs::RegularFile ? ReadListedFile(AT_FDCWD, path, path, buffer, capacity)
                                           : ReadLookingFirst(path, buffer, capacity);
}

FileStartReader::~FileStartReader()
{
    for (const HeldDirectory& directory : held_)
        close(directory.handle);
}

FileStart FileStartReader::Read(const std::string& path, ListedAs listed, std::uint8_t* buffer, std::size_t capacity)
{
    const std::size_t slash = path.rfind('/');
    if (listed != ListedAs::RegularFile || slash == std::string::npos)
        return ReadFileStart(path.c_str(), buffer, capacity, listed);
    const std::string_view dir(path.data(), slash + 1);
    auto found = std::find_if(held_.begin(), held_.end(), [&](const HeldDirectory& d) { return d.dir == dir; });
    if (found == held_.end()) {
        // A path-only descriptor: it opens nothing, and needs no right to
        // list the directory, only to search it, as a whole path does.
        const int handle = open(std::string(dir).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (handle < 0)
            return ReadFileStart(path.c_str(), buffer, capacity, listed); // it tells why
        if (held_.size() == heldDirectories) {
            close(held_.back().handle);
            held_.pop_back();
        }
        held_.insert(held_.begin(), {std::string(dir), handle});
        found = held_.begin();
    } else if (found != held_.begin()) {
        std::rotate(held_.begin(), found, found + 1);
        found = held_.begin();
    }
    return ReadListedFile(found->handle, path.c_str() + slash + 1, path.c_str(), buffer, capacity);
}
