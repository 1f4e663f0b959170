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

bool FindNextEntryA(void* search, FoundEntry& entry)
{
    WIN32_FIND_DATAA data{};
    if (!::FindNextFileA(static_cast<HANDLE>(search), &data))
        return false;
    CopyEntry(data, entry);
    return true;
}

void FindCloseSearch(void* search)
{
    ::FindClose(static_cast<HANDLE>(search));
}

bool IsDirectoryA(const char* path)
{
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace win32
