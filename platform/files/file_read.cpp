#include "file_read.h"
#include "file_read_errno.h"

#include <cerrno>

const char* FileReadErrorText(int error)
{
    switch (error) {
    case fileReadOk:
        return "";
    case fileReadNotFound:
        return "No such file or directory";
    case fileReadAccessDenied:
        return "Permission denied";
    case fileReadLinkLoop:
        return "Too many levels of symbolic links";
    case fileReadNameTooLong:
        return "File name too long";
    case fileReadTooManyOpen:
        return "Too many open files";
    case fileReadIsDirectory:
        return "Is a directory";
    case fileReadIsFifo:
        return "Is a FIFO";
    case fileReadIsDevice:
        return "Is a device";
    case fileReadIsSocket:
        return "Is a socket";
    case fileReadChanged:
        return "Changed while being opened";
    case fileReadIoError:
        return "Input/output error";
    case fileReadInUse:
        return "In use by another program";
    default:
        return "Cannot be opened";
    }
}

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
