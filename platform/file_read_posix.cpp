/*
 * Opens a file by path, checks on the open descriptor that it is a regular file, reads once from
 * its start and closes it. A failed open or fstat is translated by FromErrno, an unwanted file
 * type by KindError.
 */
#include "file_read.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int FromErrno(int code)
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

FileStart ReadFileStart(const char* path, std::uint8_t* buffer, std::size_t capacity)
{
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang before its type could be
    // checked. O_NOCTTY keeps a terminal from becoming the process's controlling one.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Failed(FromErrno(errno));
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = FromErrno(errno);
        close(fd);
        return Failed(error);
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return Failed(KindError(st.st_mode));
    }
    ssize_t got;
    // EINTR means a signal came before any byte was read, so repeating loses nothing.
    do
        got = read(fd, buffer, capacity);
    while (got < 0 && errno == EINTR);
    close(fd);
    return {fileReadOk, got > 0 ? static_cast<std::size_t>(got) : 0, static_cast<std::uint64_t>(st.st_size)};
}
