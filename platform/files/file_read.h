#pragma once
// Reading the start of a file: open it by path, one read of up to capacity
// bytes from its first byte, note its length, close it. Only regular files
// are read; anything else (directory, FIFO, device, socket) fails without
// being opened for reading, so nothing blocks and no device sees an open.
// (The one exception, below: what takes the place of a file its listing
// has just given as regular is opened without blocking and closed unread.)
// Safe to call from any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Why a file could not be opened. The system's own codes are turned into
// these at the boundary.
enum FileReadError : int {
    fileReadOk = 0,
    fileReadNotFound,      // missing
    fileReadAccessDenied,
    fileReadLinkLoop,
    fileReadNameTooLong,
    fileReadTooManyOpen,   // the process's or the system's limit of open files
    fileReadIsDirectory,
    fileReadIsFifo,
    fileReadIsDevice,
    fileReadIsSocket,
    fileReadChanged,       // replaced by something else while being opened
    fileReadIoError,
    fileReadNotDirectory,  // a path ending in a separator, or through a file, names no directory
    fileReadInUse,         // held open by another program that shares it with no one
    fileReadOther,
};

struct FileStart {
    int error = fileReadOk;      // a FileReadError; when not 0, n and fileLength are 0
    std::size_t n = 0;           // bytes read into the buffer; 0 when the read failed
    std::uint64_t fileLength = 0;
};

// What the caller's directory listing said the path was, a moment before.
// A path listed as a regular file (not a link) is opened without being
// looked at first: one path lookup fewer per file on a big folder. It is
// still never followed through a link, and only read when the open file
// is a regular file.
enum class ListedAs { Unknown, RegularFile };

// Which file or directory an open one is: on Linux its device and inode
// (all zero where the platform gives no identity).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A path as a directory walk gave it: what the listing said it was, and the
// directory the walk listed it in (all zero for a path named by the user).
// A reader then opens the file in that very directory: one opened again by
// its path is used only while it is the same directory, so that a directory
// swapped for a link or moved meanwhile leads no read out of the tree.
struct ListedFile {
    ListedAs as = ListedAs::Unknown;
    FileIdentity directory;
};

FileStart ReadFileStart(const char* path, std::uint8_t* buffer, std::size_t capacity,
                        ListedAs listed = ListedAs::Unknown);

// Reads the starts of many files one after another, as ReadFileStart does,
// and opens a file a walk listed relative to its directory, kept open for
// the next files of that directory: one step of path lookup per file
// instead of the whole path. Holds a few directories open, found by their
// path when first needed and used only when they still are the directory
// the walk listed (fileReadChanged otherwise); a directory renamed after
// that is still read where it went. One reader per thread.
//
// Running out of descriptors is no file's fault: the reader then gives its
// directories back and tries again, waiting a moment between tries, and
// fails with fileReadTooManyOpen only when none comes free for seconds.
// Every other reader gives its directories back too, before its next read,
// so that busy readers do not keep them from one that waits.
class FileStartReader {
public:
    // Holds up to heldDirectories directories (at least one).
    explicit FileStartReader(std::size_t heldDirectories = maxDescriptors - 1) : heldDirectories_(heldDirectories) {}
    ~FileStartReader();
    FileStartReader(const FileStartReader&) = delete;
    FileStartReader& operator=(const FileStartReader&) = delete;

    FileStart Read(const std::string& path, const ListedFile& listed, std::uint8_t* buffer, std::size_t capacity);
    // Closes the directories held, as a reader with nothing to read does.
    void Release();

    // Descriptors a reader holds at most while reading, with the default
    // directories held: those and the file.
    static constexpr std::size_t maxDescriptors = 5;

private:
    struct HeldDirectory {
        std::string dir; // directory text, its separator included
        FileIdentity identity;
        int handle;
    };
    FileStart ReadOnce(const std::string& path, const ListedFile& listed, std::uint8_t* buffer, std::size_t capacity);
    std::size_t heldDirectories_;
    std::vector<HeldDirectory> held_; // the most recently used first
    unsigned shortagesSeen_ = 0;      // of the process's count of reads short of descriptors
};

// Open files. The soft limit of open files is raised to the hard one, once
// (a program calls it at start-up); FreeDescriptors then tells how many more
// the process may open now (on Windows, a number that never runs short).
void RaiseOpenFilesLimit();
std::size_t FreeDescriptors();
// Whether a FileStartReader of this process has run short of descriptors.
bool DescriptorsRanShort();

// How many times the calling thread has gone to sleep to wait (for a disk,
// a network, a lock) so far; -1 where the system does not count them. A
// read that took long without one waited for the processor, not the file.
long ThreadSleepCount();

// Waits after an open failed for want of descriptors, a little longer each
// time (other threads give theirs back meanwhile): false once it has waited
// for some seconds in all, when trying again would be in vain.
class DescriptorWait {
public:
    bool Wait();

private:
    int tries_ = 0;
};

// A short English text for a FileReadError ("" for fileReadOk).
const char* FileReadErrorText(int error);
