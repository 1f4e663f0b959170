// The platform's directory listing and attribute query, behind windows_bridge.h.

#include "windows_bridge.h"

#include <windows.h>

#include <cstring>

namespace win32 {
namespace {

void CopyEntry(const WIN32_FIND_DATAA& data, FoundEntry& entry)
{
    static_assert(sizeof entry.name == sizeof data.cFileName);
    entry.attributes = data.dwFileAttributes;
    std::memcpy(entry.name, data.cFileName, sizeof entry.name);
    entry.name[sizeof entry.name - 1] = '\0';
}

} // namespace

void* FindFirstEntryA(const char* pattern, FoundEntry& entry)
{
    WIN32_FIND_DATAA data{};
    const HANDLE search = ::FindFirstFileA(pattern, &data);
    if (search == INVALID_HANDLE_VALUE)
        return nullptr;
    CopyEntry(data, entry);
    return search;
}

bool FindNextEntryA(void* search, FoundEntry& entry, bool* failed)
{
    WIN32_FIND_DATAA data{};
    *failed = false;
    if (!::FindNextFileA(static_cast<HANDLE>(search), &data)) {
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
    const DWORD attributes = ::GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return {PathError::none, attributes};
    switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return {PathError::notFound, 0};
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return {PathError::accessDenied, 0};
    case ERROR_FILENAME_EXCED_RANGE:
        return {PathError::nameTooLong, 0};
    default:
        return {PathError::other, 0};
    }
}

} // namespace win32
