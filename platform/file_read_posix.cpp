#include "file_read.h"
#include "posix_error.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int FileReadErrorFromErrno(int code)
{
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return fileReadNotFound;
    case EACCES:
    case EPERM:
        return fileReadAccessDenied;
    case ELOOP:
        return fileReadLinkLoop;
    case ENAMETOOLONG:
        return fileReadNameTooLong;
    case EMFILE:
    case ENFILE:
        return fileReadTooManyOpen;
    case EISDIR:
        return fileReadIsDirectory;
    case EIO:
        return fileReadIoError;
    default:
        return fileReadOther;
    }
}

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

} // namespace

// What the path is, found before anything is opened: stat opens nothing, so
// a FIFO or a device is refused without blocking or side effects. Then the
// open itself does not follow a link where lstat saw none, and fstat must
// find the very file that stat saw, or something was swapped in between.
FileStart ReadFileStart(const char* path, std::uint8_t* buffer, std::size_t capacity)
{
    struct stat seen {};
    if (lstat(path, &seen) != 0)
        return Failed(FileReadErrorFromErrno(errno));
    const bool link = S_ISLNK(seen.st_mode);
    if (link && stat(path, &seen) != 0)
        return Failed(FileReadErrorFromErrno(errno));
    if (!S_ISREG(seen.st_mode))
        return Failed(KindError(seen.st_mode));

    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (link ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        const int error = errno;
        return Failed(error == ELOOP && !link ? fileReadChanged : FileReadErrorFromErrno(error));
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int error = FileReadErrorFromErrno(errno);
        close(fd);
        return Failed(error);
    }
    if (st.st_dev != seen.st_dev || st.st_ino != seen.st_ino || !S_ISREG(st.st_mode)) {
        close(fd);
        return Failed(fileReadChanged);
    }
    ssize_t got;
    do
        got = read(fd, buffer, capacity);
    while (got < 0 && errno == EINTR);
    close(fd);
    return {fileReadOk, got > 0 ? static_cast<std::size_t>(got) : 0, static_cast<std::uint64_t>(st.st_size)};
}
