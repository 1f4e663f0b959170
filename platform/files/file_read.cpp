/*
 * Turns errno values into FileReadError codes and those codes into English texts, and paces the
 * retries after an open that ran out of descriptors. The two translations are plain switches
 * without state; a DescriptorWait counts its own tries, so each new shortage needs a fresh object.
 */
#include "file_read.h"
#include "file_read_errno.h"

#include <cerrno>
#include <chrono>
#include <thread>

// Returns string literals, which the caller must not free. Unknown codes share the text of
// fileReadOther.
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
    case fileReadNotDirectory:
        return "Not a directory";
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
        return fileReadNotFound;
    // Kept apart from ENOENT: something on the path exists but is no directory.
    case ENOTDIR:
        return fileReadNotDirectory;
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

bool DescriptorWait::Wait()
{
    // 1, 2, 4 ... 64 ms, then 100 ms at a time: some 5 s in all.
    constexpr int doublings = 7;
    constexpr int tries = doublings + 45;
    // Once the 52 waits are used up, every further call returns false at once, without sleeping.
    if (tries_ == tries)
        return false;
    // Tries 0 to 6 sleep 1 << tries_ ms, 127 ms together; tries 7 to 51 add 45 times 100 ms, which
    // makes 4627 ms.
    const int ms = tries_ < doublings ? 1 << tries_ : 100;
    ++tries_;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
}
