// The start of a file through the C run time's binary-mode file API: in
// text mode a 0x1A byte would end the read and CR LF pairs would shrink.

#include "file_read.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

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

int KindError(unsigned mode)
{
    switch (mode & _S_IFMT) {
    case _S_IFDIR: return fileReadIsDirectory;
    case _S_IFIFO: return fileReadIsFifo;
    case _S_IFCHR: return fileReadIsDevice;
    default: return fileReadOther;
    }
}

FileStart Failed(int error)
{
    return {error, 0, 0};
}

} // namespace

FileStart ReadFileStart(const char* path, std::uint8_t* buffer, std::size_t capacity)
{
    const int fd = _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        const int error = errno;
        // The platform refuses to open a directory as a file: say which it is.
        struct _stat64 st {};
        if (error == EACCES && _stat64(path, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR)
            return Failed(fileReadIsDirectory);
        return Failed(FromErrno(error));
    }
    // A device (CON, NUL, COM1) or a pipe opens without waiting, and is
    // closed here before anything is read from it.
    struct _stat64 st {};
    if (_fstat64(fd, &st) != 0) {
        const int error = FromErrno(errno);
        _close(fd);
        return Failed(error);
    }
    if ((st.st_mode & _S_IFMT) != _S_IFREG) {
        _close(fd);
        return Failed(KindError(st.st_mode));
    }
    const int got = _read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(capacity, INT_MAX)));
    _close(fd);
    return {fileReadOk, got > 0 ? static_cast<std::size_t>(got) : 0, static_cast<std::uint64_t>(st.st_size)};
}
