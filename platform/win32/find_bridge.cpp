// The platform's directory listing, attribute query and file read, behind
// windows_bridge.h. Paths go to the platform's wide functions in their
// extended form (see ExtendedPath).

#include "windows_bridge.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {
namespace {

// The 8-bit text as the platform's A functions take it (the process's code
// page: UTF-8 under the programs' manifest).
std::wstring Wide(const char* text)
{
    const int room = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (room <= 1)
        return {};
    std::wstring wide(static_cast<std::size_t>(room), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), room);
    wide.resize(static_cast<std::size_t>(room - 1));
    return wide;
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// GetFullPathNameW of a path without segments to keep as written: a drive,
// a root or the current directory.
std::wstring FullPath(const wchar_t* path)
{
    const DWORD room = ::GetFullPathNameW(path, 0, nullptr, nullptr);
    std::wstring full(room, L'\0');
    const DWORD length = room == 0 ? 0 : ::GetFullPathNameW(path, room, full.data(), nullptr);
    full.resize(length < room ? length : 0);
    return full;
}

bool IsUncPath(const std::wstring& path)
{
    return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

bool IsDrivePath(const std::wstring& path)
{
    return path.size() >= 3 && path[1] == L':' && IsSeparator(path[2]);
}

// A relative path (C:name, \name or name) on the directory the platform
// resolves it from: the drive's current directory, its root, or the
// current directory.
std::wstring Absolute(const std::wstring& path)
{
    std::size_t rest = 0;
    std::wstring base;
    if (path.size() >= 2 && path[1] == L':') {
        base = FullPath(path.substr(0, 2).c_str());
        rest = 2;
    } else if (IsSeparator(path[0])) {
        base = FullPath(L"\\");
        rest = 1;
    } else {
        base = FullPath(L".");
    }
    if (base.empty())
        return {};
    if (!IsSeparator(base.back()))
        base += L'\\';
    return base + path.substr(rest);
}

std::wstring Extended(const std::wstring& path)
{
    std::wstring extended; // the root, ending in a separator
    std::size_t rest = 0;
    if (IsUncPath(path)) { // \\server\share\...
        std::size_t end = 2;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        if (end < path.size())
            ++end;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        extended = L"\\\\?\\UNC\\" + path.substr(2, end - 2) + L"\\";
        rest = end;
    } else if (IsDrivePath(path)) { // C:\...
        extended = L"\\\\?\\" + path.substr(0, 2) + L"\\";
        rest = 3;
    } else {
        const std::wstring absolute = Absolute(path);
        return IsUncPath(absolute) || IsDrivePath(absolute) ? Extended(absolute) : path;
    }
    std::vector<std::wstring> segments;
    std::size_t start = rest;
    for (std::size_t i = rest; i <= path.size(); ++i) {
        if (i < path.size() && !IsSeparator(path[i]))
            continue;
        std::wstring segment = path.substr(start, i - start);
        start = i + 1;
        if (segment == L"..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != L".") {
            segments.push_back(std::move(segment));
        }
    }
    for (std::size_t i = 0; i < segments.size(); ++i)
        extended += (i > 0 ? L"\\" : L"") + segments[i];
    if (IsSeparator(path.back()) && !segments.empty())
        extended += L'\\';
    return extended;
}

// Whether the platform would take the path other than as written: longer
// than its plain paths may be (MAX_PATH, less the room for a file name in a
// folder's path), once made absolute, or with a name that ends in a space
// or a dot, which its resolution of a path cuts.
bool NeedsExtendedForm(const std::wstring& path)
{
    constexpr std::size_t plainRoom = 248; // MAX_PATH less an 8.3 name and its separator
    std::size_t length = path.size();
    if (!IsUncPath(path) && !IsDrivePath(path))
        length += ::GetCurrentDirectoryW(0, nullptr);
    if (length >= plainRoom)
        return true;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !IsSeparator(path[i]))
            continue;
        const std::wstring_view segment(path.data() + start, i - start);
        start = i + 1;
        if (!segment.empty() && segment != L"." && segment != L".." && (segment.back() == L' ' || segment.back() == L'.'))
            return true;
    }
    return false;
}

// The path as the platform's wide functions take it. Where the platform
// would not take it as written (see NeedsExtendedForm), the extended form
// (\\?\C:\... or \\?\UNC\server\share\...): up to 32,767 characters, names
// ending in a space or a dot ("clips ", "clips.") found as the listing gave
// them or the user named them. That path is made absolute as the platform
// would make it (on the current directory, the drive's or its root; '/'
// read as '\'; "." and ".." resolved), its names kept as written. Other
// paths are passed as they are: Wine looks an extended path up more slowly
// in a big folder. A path already in the extended form or in the device
// namespace (\\.\) is kept.
std::wstring ExtendedPath(const char* path)
{
    const std::wstring wide = Wide(path);
    if (wide.empty() || StartsWith(wide, L"\\\\?\\") || StartsWith(wide, L"\\\\.\\") || !NeedsExtendedForm(wide))
        return wide;
    return Extended(wide);
}

PathError ErrorOf(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_DIRECTORY:
        return PathError::notFound;
    case ERROR_ACCESS_DENIED:
        return PathError::accessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return PathError::inUse;
    case ERROR_FILENAME_EXCED_RANGE:
        return PathError::nameTooLong;
    case ERROR_TOO_MANY_OPEN_FILES:
        return PathError::tooManyOpen;
    default:
        return PathError::other;
    }
}

bool CopyEntry(const WIN32_FIND_DATAW& data, FoundEntry& entry)
{
    entry.attributes = data.dwFileAttributes;
    const int length = ::WideCharToMultiByte(CP_ACP, 0, data.cFileName, -1, entry.name,
                                             static_cast<int>(sizeof entry.name), nullptr, nullptr);
    entry.name[sizeof entry.name - 1] = '\0';
    return length > 0;
}

} // namespace

void* FindFirstEntryA(const char* pattern, FoundEntry& entry)
{
    WIN32_FIND_DATAW data{};
    const HANDLE search = ::FindFirstFileW(ExtendedPath(pattern).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return nullptr;
    CopyEntry(data, entry);
    return search;
}

bool FindNextEntryA(void* search, FoundEntry& entry, bool* failed)
{
    WIN32_FIND_DATAW data{};
    *failed = false;
    if (!::FindNextFileW(static_cast<HANDLE>(search), &data)) {
        *failed = ::GetLastError() != ERROR_NO_MORE_FILES;
        return false;
    }
    CopyEntry(data, entry);
    return true;
}

void FindCloseSearch(void* search)
{
    ::FindClose(static_cast<HANDLE>(search));
}

PathAttributes PathAttributesA(const char* path)
{
    const DWORD attributes = ::GetFileAttributesW(ExtendedPath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return {PathError::none, attributes};
    return {ErrorOf(::GetLastError()), 0};
}

FileHead ReadFileHead(const char* path, void* buffer, std::size_t capacity)
{
    // Others may read, write, rename or delete it meanwhile: the read takes
    // what is there at its moment, as the C run time's open allowed.
    const HANDLE file = ::CreateFileW(ExtendedPath(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {ErrorOf(::GetLastError()), false, 0, 0};
    // Opened without backup semantics, a folder fails to open: a file on a
    // disk is a regular file. (GetFileInformationByHandle would tell too, but
    // asks for the volume's serial number, which costs Wine a round trip to
    // its mount manager for every file.)
    FileHead head{PathError::none, false, 0, 0};
    LARGE_INTEGER size{};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &size)) {
        ::CloseHandle(file);
        return head; // not a regular file: closed unread
    }
    head.regular = true;
    head.length = static_cast<std::uint64_t>(size.QuadPart);
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(capacity, 0x7FFFFFFF));
    if (::ReadFile(file, buffer, want, &got, nullptr))
        head.read = got;
    else
        head.error = ErrorOf(::GetLastError());
    ::CloseHandle(file);
    return head;
}

} // namespace win32
