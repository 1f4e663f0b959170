#include "file_read.h"
#include "file_read_errno.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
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

// Opens the regular file that the link name in dirFd leads to, the one seen
// by stat. The link is resolved into a path-only descriptor, which opens
// nothing, and that very file is then opened through /proc: a link switched
// to a device meanwhile cannot lead the open there. Without /proc, the name
// is opened and the caller's check finds a switch afterwards. -1 with
// *error on failure.
int OpenThroughLink(int dirFd, const char* name, const struct stat& seen, int* error)
{
    const int pathFd = openat(dirFd, name, O_PATH | O_CLOEXEC);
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
        fd = openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        *error = FileReadErrorFromErrno(errno);
    close(pathFd);
    return fd;
}

// Opens a name that lstat saw as a regular file, never through a link that
// took its place: -1 with *error on failure.
int OpenWithoutLink(int dirFd, const char* name, int* error)
{
    const int fd = openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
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

// What the name in dirFd is (a path, with AT_FDCWD), found before anything
// is opened: stat opens nothing, so a FIFO or a device is refused without
// blocking or side effects. Then the open itself does not follow a link
// where lstat saw none, opens through a link only the file that stat saw,
// and fstat must find that very file, or something was swapped in between.
FileStart ReadLookingFirst(int dirFd, const char* name, std::uint8_t* buffer, std::size_t capacity)
{
    struct stat seen {};
    if (fstatat(dirFd, name, &seen, AT_SYMLINK_NOFOLLOW) != 0)
        return Failed(FileReadErrorFromErrno(errno));
    const bool link = S_ISLNK(seen.st_mode);
    if (link && fstatat(dirFd, name, &seen, 0) != 0)
        return Failed(FileReadErrorFromErrno(errno));
    if (!S_ISREG(seen.st_mode))
        return Failed(KindError(seen.st_mode));

    int error = fileReadOk;
    const int fd = link ? OpenThroughLink(dirFd, name, seen, &error) : OpenWithoutLink(dirFd, name, &error);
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
// link and without blocking. A link put in its place since is read the
// careful way; anything else that took its place (a FIFO, a device) has then
// been opened, and is closed unread.
FileStart ReadListedFile(int dirFd, const char* name, std::uint8_t* buffer, std::size_t capacity)
{
    const int fd = openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ELOOP)
            return ReadLookingFirst(dirFd, name, buffer, capacity);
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

// Reads that found no descriptor free, in the whole process.
std::atomic<unsigned> descriptorShortages = 0;

FileStart ReadName(int dirFd, const char* name, std::uint8_t* buffer, std::size_t capacity, ListedAs listed)
{
    return listed == ListedAs::RegularFile ? ReadListedFile(dirFd, name, buffer, capacity)
                                           : ReadLookingFirst(dirFd, name, buffer, capacity);
}

} // namespace

FileStart ReadFileStart(const char* path, std::uint8_t* buffer, std::size_t capacity, ListedAs listed)
{
    DescriptorWait wait;
    for (;;) {
        const FileStart file = ReadName(AT_FDCWD, path, buffer, capacity, listed);
        if (file.error != fileReadTooManyOpen || !wait.Wait())
            return file;
    }
}

FileStartReader::~FileStartReader()
{
    Release();
}

void FileStartReader::Release()
{
    for (const HeldDirectory& directory : held_)
        close(directory.handle);
    held_.clear();
}

FileStart FileStartReader::Read(const std::string& path, const ListedFile& listed, std::uint8_t* buffer,
                                std::size_t capacity)
{
    DescriptorWait wait;
    for (;;) {
        const unsigned shortages = descriptorShortages.load(std::memory_order_relaxed);
        if (shortages != shortagesSeen_) {
            shortagesSeen_ = shortages;
            Release();
        }
        const FileStart file = ReadOnce(path, listed, buffer, capacity);
        if (file.error != fileReadTooManyOpen)
            return file;
        shortagesSeen_ = descriptorShortages.fetch_add(1, std::memory_order_relaxed) + 1;
        Release();
        if (!wait.Wait())
            return file;
    }
}

FileStart FileStartReader::ReadOnce(const std::string& path, const ListedFile& listed, std::uint8_t* buffer,
                                    std::size_t capacity)
{
    const std::size_t slash = path.rfind('/');
    const bool fromWalk = !(listed.directory == FileIdentity{});
    if (slash == std::string::npos || (listed.as != ListedAs::RegularFile && !fromWalk))
        return ReadName(AT_FDCWD, path.c_str(), buffer, capacity, listed.as);
    const std::string_view dir(path.data(), slash + 1);
    auto found = std::find_if(held_.begin(), held_.end(), [&](const HeldDirectory& d) {
        return d.dir == dir && (!fromWalk || d.identity == listed.directory);
    });
    if (found == held_.end()) {
        // A path-only descriptor: it opens nothing, and needs no right to
        // list the directory, only to search it, as a whole path does.
        const int handle = open(std::string(dir).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (handle < 0)
            return Failed(FileReadErrorFromErrno(errno));
        struct stat st {};
        if (fstat(handle, &st) != 0) {
            const int error = FileReadErrorFromErrno(errno);
            close(handle);
            return Failed(error);
        }
        const FileIdentity identity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        if (fromWalk && !(identity == listed.directory)) {
            // Not the directory the walk listed: a link or another directory
            // took its place.
            close(handle);
            return Failed(fileReadChanged);
        }
        if (held_.size() >= std::max<std::size_t>(heldDirectories_, 1)) {
            close(held_.back().handle);
            held_.pop_back();
        }
        held_.insert(held_.begin(), {std::string(dir), identity, handle});
        found = held_.begin();
    } else if (found != held_.begin()) {
        std::rotate(held_.begin(), found, found + 1);
        found = held_.begin();
    }
    return ReadName(found->handle, path.c_str() + slash + 1, buffer, capacity, listed.as);
}

void RaiseOpenFilesLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

std::size_t FreeDescriptors()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    const int fds = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fds < 0)
        return 0;
    DIR* dir = fdopendir(fds);
    if (dir == nullptr) {
        close(fds);
        return 0;
    }
    rlim_t used = 0;
    while (const dirent* entry = readdir(dir))
        used += entry->d_name[0] != '.';
    closedir(dir);
    used = used > 0 ? used - 1 : 0; // it counted itself
    const rlim_t available = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
    return static_cast<std::size_t>(std::min<rlim_t>(available, 1 << 20));
}

bool DescriptorsRanShort()
{
    return descriptorShortages.load(std::memory_order_relaxed) != 0;
}

long ThreadSleepCount()
{
    rusage usage{};
    return getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_nvcsw : -1;
}
