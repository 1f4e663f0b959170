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
    fileReadNotFound,      // missing, or a component of the path is not a directory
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

FileStart ReadFileStart(const char* path, std::uint8_t* buffer, std::size_t capacity,
                        ListedAs listed = ListedAs::Unknown);

// Reads the starts of many files one after another, as ReadFileStart does,
// and opens a file listed as a regular file relative to its directory, kept
// open for the next files of that directory: one step of path lookup per
// file instead of the whole path. Holds a few directories open, found by
// their path when first needed, until it is destroyed; a directory renamed
// meanwhile is still read where it went. One reader per thread.
class FileStartReader {
public:
    FileStartReader() = default;
    ~FileStartReader();
    FileStartReader(const FileStartReader&) = delete;
    FileStartReader& operator=(const FileStartReader&) = delete;

    FileStart Read(const std::string& path, ListedAs listed, std::uint8_t* buffer, std::size_t capacity);

private:
    struct HeldDirectory {
        std::string dir; // directory text, its separator included
        int handle;
    };
    std::vector<HeldDirectory> held_; // the most recently used first
};

// A short English text for a FileReadError ("" for fileReadOk).
const char* FileReadErrorText(int error);
