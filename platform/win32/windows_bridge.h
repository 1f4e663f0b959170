#pragma once
// The Windows functions the win32 backends call, in standard C++ types.
// The *_bridge.cpp files behind this header are the only ones that see
// <windows.h> and the SDK's headers: the SDK's DWORD, WCHAR, records and
// several names (ICINFO, mmioFOURCC, WAVE_FORMAT_PCM, lstrcmpA...) are other
// types or macros than the program's own (windows_types.h, vfw.h, acm.h), so
// each side keeps its own, and the records are copied field by field. The
// SDK's ACM records are packed to 1 byte; these are not.

#include <cstddef>
#include <cstdint>
#include <string>

namespace win32 {

// ---- Video compressor manager (vfw32) ----

struct CompressorInfo { // ICINFO
    std::uint32_t size;
    std::uint32_t type;
    std::uint32_t handler;
    std::uint32_t flags;
    std::uint32_t version;
    std::uint32_t versionIcm;
    char16_t name[16];
    char16_t description[128];
    char16_t driver[128];
};

// ICInfo; the record is filled only on success.
bool CompressorInfoFor(std::uint32_t type, std::uint32_t handler, CompressorInfo& info);

// SearchPathW: whether a file of that name (or path) is where the platform
// would load a driver from. Nothing is loaded.
bool DriverFileFound(const char* name);

// ---- Audio compression manager (msacm32) ----
// Results are the manager's MMRESULT codes; handles are passed through as is.

using AcmDriverId = void*; // HACMDRIVERID
using AcmDriver = void*;   // HACMDRIVER

struct AcmFormatTagDetails { // ACMFORMATTAGDETAILSA
    std::uint32_t formatTagIndex;
    std::uint32_t formatTag;
    std::uint32_t formatSize;
    std::uint32_t support;
    std::uint32_t formats;
    char formatTagName[48];
};

struct AcmFormatDetails { // ACMFORMATDETAILSA
    std::uint32_t formatIndex;
    std::uint32_t formatTag;
    std::uint32_t support;
    void* waveFormat; // a packed 18-byte WAVEFORMATEX, or longer as waveFormatSize says
    std::uint32_t waveFormatSize;
    char formatName[128];
};

struct AcmDriverDetails { // ACMDRIVERDETAILSA
    std::uint32_t type;
    std::uint32_t component;
    std::uint16_t manufacturer;
    std::uint16_t product;
    std::uint32_t acmVersion;
    std::uint32_t driverVersion;
    std::uint32_t support;
    std::uint32_t formatTags;
    std::uint32_t filterTags;
    void* icon;
    char shortName[32];
    char longName[128];
    char copyright[80];
    char licensing[128];
    char features[512];
};

using AcmDriverCallback = bool (*)(AcmDriverId id, std::uintptr_t instance, std::uint32_t support);

// In each, the record carries the inputs in and the outputs back; the
// outputs are copied back only on success.
unsigned AcmFormatTagDetailsA(AcmDriver driver, AcmFormatTagDetails& details, std::uint32_t flags);
unsigned AcmFormatDetailsA(AcmDriver driver, AcmFormatDetails& details, std::uint32_t flags);
unsigned AcmDriverDetailsA(AcmDriverId id, AcmDriverDetails& details, std::uint32_t flags);
unsigned AcmDriverEnum(AcmDriverCallback callback, std::uintptr_t instance, std::uint32_t flags);
unsigned AcmDriverOpen(AcmDriver& driver, AcmDriverId id, std::uint32_t flags);
unsigned AcmDriverClose(AcmDriver driver, std::uint32_t flags);

// ---- System directory and file version information (kernel32, version.dll) ----

unsigned SystemDirectoryA(char* buffer, unsigned size);
std::uint32_t FileVersionInfoSizeA(const char* path);
bool FileVersionInfoA(const char* path, std::uint32_t size, void* block);
bool VersionQueryValueA(const void* block, const char* subBlock, void** value, unsigned* length);

// ---- Directory listing (kernel32) ----

// Paths and names are 8-bit texts in the process's code page (UTF-8 under
// the programs' manifest), as the A functions take them; the platform is
// asked through its wide functions, with each path in its extended form
// (\\?\C:\...), so that paths longer than MAX_PATH and names that end in a
// space or a dot work as the listing gave them.

struct FoundEntry { // the parts of WIN32_FIND_DATAW the listing uses
    std::uint32_t attributes;
    char name[3 * 260]; // the long name: up to 259 UTF-16 units, 3 bytes each at most
};

// FindFirstFileW: the open search, or null when nothing matches or the
// directory cannot be listed. FindNextFileW: false at the end or on failure.
// The platform matches the pattern against the long and the short (8.3)
// names alike.
void* FindFirstEntryA(const char* pattern, FoundEntry& entry);
// False at the end of the listing, and when it fails part-way: *failed
// then tells the failure from the end.
bool FindNextEntryA(void* search, FoundEntry& entry, bool* failed);
void FindCloseSearch(void* search);

// GetFileAttributesW, with the reason when it fails.
enum class PathError { none, notFound, accessDenied, inUse, nameTooLong, tooManyOpen, other };
struct PathAttributes {
    PathError error;
    std::uint32_t attributes; // FILE_ATTRIBUTE_*, 0 on error
};
PathAttributes PathAttributesA(const char* path);

// Opens the file for reading (sharing it with every other program), and
// when it is a regular file, reads up to capacity bytes from its start.
// A file held open by another program without sharing fails with inUse.
struct FileHead {
    PathError error;
    bool regular;         // false: something else was opened, and closed unread
    std::size_t read;     // bytes read into the buffer
    std::uint64_t length; // the file's length
};
FileHead ReadFileHead(const char* path, void* buffer, std::size_t capacity);

// ---- Console (kernel32) ----

// AttachConsole(ATTACH_PARENT_PROCESS), only for a program whose standard
// output leads nowhere: true when it now has its parent's console.
bool AttachConsoleOfParent();
// Whether the handle (a standard stream's) is a console: GetConsoleMode.
bool IsConsole(std::intptr_t handle);
// UTF-8 text written to the console as UTF-16 (WriteConsoleW); false, with
// errno set, when it could not be.
bool WriteConsoleText(std::intptr_t handle, const char* text, std::size_t size);

// ---- Processes (kernel32) ----

// A program run for what it prints on standard output: no console window,
// standard input and error lead nowhere, killed when it runs longer than the
// time limit or prints more than the size limit.
enum class RunOutcome { ran, missing, notAProgram, notStarted, timedOut, tooMuchOutput };
struct ProgramRun {
    RunOutcome outcome;
    std::uint32_t status; // its exit code, when it ran
    std::uint32_t error;  // GetLastError, when it did not start
    std::string output;
};
ProgramRun RunProgramForOutput(const std::string& path, unsigned timeoutMs, std::size_t maxOutput);

// The folder of the running program, without a separator at its end.
std::string RunningProgramDirectory();
// GetSystemWow64DirectoryW, when this Windows has that folder (it runs
// 32-bit programs); empty otherwise.
std::string SystemWow64Directory();
// A crash ends the process at once, with no box that waits for a user.
void EndCrashesQuietly();

// ---- Text comparison (kernel32) ----

int CompareTextA(const char* a, const char* b);

} // namespace win32
