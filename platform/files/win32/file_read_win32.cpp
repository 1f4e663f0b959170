// The start of a file through the platform's own file API (binary: no
// text-mode translation of 0x1A bytes or CR LF pairs). What the path is, is
// asked first, so that no device is opened: the platform's device names
// (CON, NUL, COM1, LPT1..., with any extension or a colon after them, in any
// folder) and its device namespace (\\.\) name devices, not files.

#include "file_read.h"

#include "file_read_error_win32.h"
#include "windows_bridge.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace {

FileStart Failed(int error)
{
    return {error, 0, 0};
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool IsDeviceName(std::string_view path)
{
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == '.' && IsSeparator(path[3]))
        return true;
    // "nul:" and "C:\v\COM1:" name the device as "nul" does.
    while (!path.empty() && path.back() == ':')
        path.remove_suffix(1);
    const auto nameStart = std::find_if(path.rbegin(), path.rend(), [](char c) { return IsSeparator(c) || c == ':'; });
    std::string_view name = path.substr(static_cast<std::size_t>(path.rend() - nameStart));
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    std::string upper(name);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static constexpr std::array<std::string_view, 6> plain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (std::find(plain.begin(), plain.end(), upper) != plain.end())
        return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1'
        && upper[3] <= '9';
}

// Why the path is not a file that can be opened, or fileReadOk.
int KindBeforeOpening(const char* path)
{
    if (IsDeviceName(path))
        return fileReadIsDevice;
    const win32::PathAttributes attributes = win32::PathAttributesA(path);
    if (attributes.error != win32::PathError::none)
        return FileReadErrorOf(attributes.error);
    constexpr std::uint32_t directoryAttribute = 0x10; // FILE_ATTRIBUTE_DIRECTORY
    return (attributes.attributes & directoryAttribute) ? fileReadIsDirectory : fileReadOk;
}

} // namespace

int FileReadErrorOf(win32::PathError error)
{
    switch (error) {
    case win32::PathError::none: return fileReadOk;
    case win32::PathError::notFound: return fileReadNotFound;
    case win32::PathError::accessDenied: return fileReadAccessDenied;
    case win32::PathError::inUse: return fileReadInUse;
    case win32::PathError::nameTooLong: return fileReadNameTooLong;
    case win32::PathError::tooManyOpen: return fileReadTooManyOpen;
    case win32::PathError::other: return fileReadOther;
    }
    return fileReadOther;
}

// The listing's word is not taken here: the look before the open is what
// keeps a device name such as "con" from being opened.
FileStart ReadFileStart(const char* path, std::uint8_t* buffer, std::size_t capacity, ListedAs)
{
    if (const int kind = KindBeforeOpening(path); kind != fileReadOk)
        return Failed(kind);
    const win32::FileHead head = win32::ReadFileHead(path, buffer, capacity);
    if (head.error != win32::PathError::none)
        return Failed(FileReadErrorOf(head.error));
    if (!head.regular) // replaced by something else since it was looked at: closed unread
        return Failed(fileReadChanged);
    return {fileReadOk, head.read, head.length};
}

// The platform's path lookup is kept whole: the reader only reads.
FileStartReader::~FileStartReader() = default;

FileStart FileStartReader::Read(const std::string& path, const ListedFile& listed, std::uint8_t* buffer,
                                std::size_t capacity)
{
    return ReadFileStart(path.c_str(), buffer, capacity, listed.as);
}

void FileStartReader::Release() {}

bool DescriptorsRanShort()
{
    return false;
}

long ThreadSleepCount()
{
    return -1;
}

// The C run time's own table of open files is what runs short here, and it
// holds far more than the readers ask for.
void RaiseOpenFilesLimit() {}

std::size_t FreeDescriptors()
{
    return 512;
}
