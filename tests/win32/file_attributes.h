#pragma once
// Test fixtures made with the platform's own calls: file attributes, a file
// held open by another holder, a video compressor's registry entry, a
// console.

#include <cstddef>
#include <cstdint>
#include <string>

namespace win32test {

constexpr std::uint32_t readOnly = 0x01; // FILE_ATTRIBUTE_READONLY
constexpr std::uint32_t hidden = 0x02;   // FILE_ATTRIBUTE_HIDDEN
constexpr std::uint32_t systemFile = 0x04; // FILE_ATTRIBUTE_SYSTEM
constexpr std::uint32_t directory = 0x10; // FILE_ATTRIBUTE_DIRECTORY
constexpr std::uint32_t archive = 0x20;  // FILE_ATTRIBUTE_ARCHIVE
constexpr std::uint32_t normal = 0x80;   // FILE_ATTRIBUTE_NORMAL: no other attribute

// Folders and files by the platform's extended paths (\\?\ and an absolute
// UTF-8 path): longer than MAX_PATH, or with names that end in a space or a
// dot, which the 8-bit calls would cut.
bool MakeFolder(const std::string& path);
bool WriteWholeFile(const std::string& path, const void* bytes, std::size_t size);
// Removes the folder and everything in it.
void RemoveTree(const std::string& path);

// SetFileAttributesA.
bool SetAttributes(const char* path, std::uint32_t attributes);
// GetFileAttributesA.
std::uint32_t Attributes(const char* path);

// The file open for reading and writing, shared with no one, as long as the
// object lives: every other open of it fails with a sharing violation.
class HeldOpen {
public:
    explicit HeldOpen(const char* path);
    ~HeldOpen();
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool held() const { return handle_ != nullptr; }

private:
    void* handle_ = nullptr;
};

// The video compressor code's entry in the registry's Drivers32 key, naming
// its driver file ("vidc.XVID" = "missing.dll"), as long as the object lives.
class CompressorEntry {
public:
    CompressorEntry(const std::string& code, const std::string& driverFile);
    ~CompressorEntry();
    CompressorEntry(const CompressorEntry&) = delete;
    CompressorEntry& operator=(const CompressorEntry&) = delete;
    bool set() const { return set_; }

private:
    std::string name_;
    bool set_ = false;
};

// A console of the test's own, on the code page given, as long as the object
// lives (the test's own console, if any, is given up meanwhile).
class OwnConsole {
public:
    explicit OwnConsole(unsigned codePage);
    ~OwnConsole();
    OwnConsole(const OwnConsole&) = delete;
    OwnConsole& operator=(const OwnConsole&) = delete;
    bool open() const { return open_; }
    // The console's top line as it shows it, as UTF-8, without the blanks after it.
    std::string TopLine() const;

private:
    bool open_ = false;
};

// A driver installed for one kind of program only, as long as the object
// lives: the file copied into that kind's system folder (System32 for 64-bit
// programs, SysWOW64 for 32-bit ones) and its entry ("vidc.KT32" =
// "kt32.dll") set in that kind's registry view of the Drivers32 key.
enum class ProgramBits { bits32, bits64 };
class InstalledDriver {
public:
    InstalledDriver(ProgramBits bits, const std::string& entry, const std::string& sourcePath);
    ~InstalledDriver();
    InstalledDriver(const InstalledDriver&) = delete;
    InstalledDriver& operator=(const InstalledDriver&) = delete;
    bool installed() const { return installed_; }

private:
    ProgramBits bits_;
    std::string entry_;
    std::string installedPath_;
    bool installed_ = false;
};

} // namespace win32test
