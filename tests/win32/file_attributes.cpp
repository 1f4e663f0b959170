/*
 * Puts files, folders, registry entries and a console into the state a test needs, and mostly
 * undoes it through destructors. The free functions report failure by their result, while the
 * classes record in a flag whether their constructor succeeded, which a test should ask before
 * relying on them. Folder and whole-file calls go through extended UTF-8 paths; the attribute
 * calls and HeldOpen take 8-bit paths. Both driver classes write to the same Drivers32 key, but
 * InstalledDriver also picks the registry view and copies a file.
 */
#include "file_attributes.h"

#include <windows.h>

#include <string>

namespace win32test {
namespace {

constexpr const char* drivers32 = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32";

// Wine ignores the read-only attribute of a folder when it is set and gives
// it to a folder without write permission: there the folder's Unix mode is
// set, through Wine's own exports. false where they are missing (Windows).
bool SetWineFolderMode(const char* path, const char* mode)
{
    using UnixFileName = char*(CDECL*)(const wchar_t*);
    using UnixSpawn = int(CDECL*)(char* const*, int);
    // Looked up at run time, because a link-time import would keep the program from loading where
    // the exports are missing.
    const auto unixFileName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    const auto spawn = reinterpret_cast<UnixSpawn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "__wine_unix_spawnvp")));
    if (!unixFileName || !spawn)
        return false;
    wchar_t wide[1024];
    if (::MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, 1024) == 0)
        return false;
    // The returned string is on the process heap and is freed below, after the spawned command has
    // used it.
    char* unixPath = unixFileName(wide);
    if (!unixPath)
        return false;
    char chmod[] = "/bin/chmod";
    char modeText[8];
    lstrcpynA(modeText, mode, sizeof modeText);
    char* const argv[] = {chmod, modeText, unixPath, nullptr};
    // The 1 asks to wait for chmod to end, so that status is its result and the new mode is in
    // place on return.
    const int status = spawn(argv, 1);
    ::HeapFree(::GetProcessHeap(), 0, unixPath);
    return status == 0;
}

// The path must already be absolute and use backslashes, since the prefix turns off the usual path
// clean-up. UTF-8 never has fewer bytes than UTF-16 has units, so size + 1 is room enough. "C:\a"
// converts to 5 units with its terminator and is cut back to 4 before the prefix goes on.
std::wstring Extended(const std::string& path)
{
    std::wstring wide(path.size() + 1, L'\0');
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    wide.resize(length > 0 ? static_cast<std::size_t>(length - 1) : 0);
    return L"\\\\?\\" + wide;
}

// Works depth first, because RemoveDirectoryW takes only empty folders, and closes the search
// before removing the folder it was reading. Results are ignored: a missing folder is no error,
// and an entry that cannot be deleted stays, together with the folders above it.
void RemoveExtended(const std::wstring& path)
{
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            // Following these would search the same folder again or climb into its parent.
            if (name == L"." || name == L"..")
                continue;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveExtended(path + L"\\" + name);
            else
                ::DeleteFileW((path + L"\\" + name).c_str());
        } while (::FindNextFileW(search, &entry));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(path.c_str());
}

} // namespace

// Makes one level only: the parent must exist, and a folder that is already there gives false.
bool MakeFolder(const std::string& path)
{
    return ::CreateDirectoryW(Extended(path).c_str(), nullptr) != FALSE;
}

bool WriteWholeFile(const std::string& path, const void* bytes, std::size_t size)
{
    const HANDLE file = ::CreateFileW(Extended(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // Comparing with the full size catches short writes, and also a size beyond 32 bits, which the
    // cast would cut.
    const bool ok = ::WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) && written == size;
    ::CloseHandle(file);
    return ok;
}

// Trailing backslashes go first, because the search pattern adds its own and an extended path does
// not merge doubled ones.
void RemoveTree(const std::string& path)
{
    std::string folder = path;
    while (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    RemoveExtended(Extended(folder));
}

bool SetAttributes(const char* path, std::uint32_t attributes)
{
    if (!::SetFileAttributesA(path, attributes))
        return false;
    // The attributes are read back because success alone does not prove that a folder took the
    // read-only bit. Only a folder whose bit differs from the one asked for goes on to the Wine
    // path.
    const DWORD got = ::GetFileAttributesA(path);
    if (got == INVALID_FILE_ATTRIBUTES || !(got & FILE_ATTRIBUTE_DIRECTORY)
        || (got & FILE_ATTRIBUTE_READONLY) == (attributes & FILE_ATTRIBUTE_READONLY))
        return true;
    return SetWineFolderMode(path, (attributes & FILE_ATTRIBUTE_READONLY) ? "0555" : "0755");
}

// A missing path gives INVALID_FILE_ATTRIBUTES, which has all bits set, so compare with that
// before testing a single bit.
std::uint32_t Attributes(const char* path)
{
    return ::GetFileAttributesA(path);
}

HeldOpen::HeldOpen(const char* path)
{
    const HANDLE file = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    // Failure is stored as null, the one value that held() and the destructor test for.
    handle_ = file == INVALID_HANDLE_VALUE ? nullptr : file;
}

HeldOpen::~HeldOpen()
{
    if (handle_)
        ::CloseHandle(handle_);
}

CompressorEntry::CompressorEntry(const std::string& code, const std::string& driverFile) : name_("vidc." + code)
{
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, drivers32, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return;
    // The size counts the terminating zero, as REG_SZ data should. The driver file itself is not
    // looked for, so an entry may name a missing one.
    set_ = ::RegSetValueExA(key, name_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(driverFile.c_str()),
                            static_cast<DWORD>(driverFile.size() + 1))
        == ERROR_SUCCESS;
    ::RegCloseKey(key);
}

CompressorEntry::~CompressorEntry()
{
    HKEY key = nullptr;
    if (set_ && ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, drivers32, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        ::RegDeleteValueA(key, name_.c_str());
        ::RegCloseKey(key);
    }
}

// A process can have one console at most, so AllocConsole would fail without the FreeConsole
// before it.
OwnConsole::OwnConsole(unsigned codePage)
{
    FreeConsole();
    open_ = AllocConsole() != 0 && SetConsoleOutputCP(codePage) != 0;
}

OwnConsole::~OwnConsole()
{
    FreeConsole();
}

std::string OwnConsole::TopLine() const
{
    // CONOUT$ reaches the console's active screen buffer even when standard output is redirected.
    HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen, &info);
    std::wstring line(static_cast<std::size_t>(info.dwSize.X > 0 ? info.dwSize.X : 80), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, line.data(), static_cast<DWORD>(line.size()), COORD{0, 0}, &read);
    CloseHandle(screen);
    line.resize(read);
    // On a blank line nothing is found, npos + 1 wraps to 0, and the whole line is erased.
    line.erase(line.find_last_not_of(L' ') + 1);
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), text.data(), size, nullptr, nullptr);
    return text;
}

namespace {

// The flag names the registry view outright, whatever the bits of the calling program.
REGSAM ViewOf(ProgramBits bits)
{
    return bits == ProgramBits::bits32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
}

} // namespace

// The file is copied before the entry is written, so the entry never names a file that is not
// there yet. installedPath_ records the copy and installed_ the entry, so that each can be undone
// alone. For bits64 the caller must be a 64-bit program, as Windows redirects a 32-bit one from
// System32 to SysWOW64.
InstalledDriver::InstalledDriver(ProgramBits bits, const std::string& entry, const std::string& sourcePath)
    : bits_(bits), entry_(entry)
{
    char folder[MAX_PATH] = {};
    const UINT length = bits == ProgramBits::bits32 ? ::GetSystemWow64DirectoryA(folder, MAX_PATH)
                                                    : ::GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    const std::string file = sourcePath.substr(sourcePath.find_last_of("\\/") + 1);
    installedPath_ = std::string(folder) + "\\" + file;
    // FALSE lets the copy replace a file of that name. After a failed copy the path is cleared, so
    // the destructor does not delete a file this object did not write.
    if (!::CopyFileA(sourcePath.c_str(), installedPath_.c_str(), FALSE)) {
        installedPath_.clear();
        return;
    }
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, drivers32, 0, nullptr, 0, KEY_SET_VALUE | ViewOf(bits), nullptr, &key,
                          nullptr)
        != ERROR_SUCCESS)
        return;
    // Only the bare file name is stored; the system folder of that kind of program supplies the
    // rest.
    installed_ = ::RegSetValueExA(key, entry.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                                  static_cast<DWORD>(file.size() + 1))
        == ERROR_SUCCESS;
    ::RegCloseKey(key);
}

InstalledDriver::~InstalledDriver()
{
    HKEY key = nullptr;
    if (installed_
        && ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, drivers32, 0, KEY_SET_VALUE | ViewOf(bits_), &key) == ERROR_SUCCESS) {
        ::RegDeleteValueA(key, entry_.c_str());
        ::RegCloseKey(key);
    }
    // Kept apart from the entry's removal, because the copy may have succeeded where the registry
    // write failed.
    if (!installedPath_.empty())
        ::DeleteFileA(installedPath_.c_str());
}

} // namespace win32test
