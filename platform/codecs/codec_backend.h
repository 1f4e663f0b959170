#pragma once
// The component behind the video compressor manager (vfw.h) and the audio
// compression manager (acm.h). The program picks one backend at start-up;
// tests swap in a scripted one. The free functions of vfw.h and acm.h
// forward to the backend that is set, and fail cleanly when none is.

#include "acm.h"
#include "vfw.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The version information of a driver that is not a file, as its version
// resource would hold it; GetFileVersionInfoA fills the block from it as it
// does from a file, so the same queries and keys find it.
struct DriverVersionStrings {
    struct Table {
        std::string key; // "040904B0": the "\StringFileInfo\<key>" it stands under
        std::vector<std::pair<std::string, std::string>> values; // name, text
    };
    std::vector<Table> tables;
    // "\VarFileInfo\Translation": language and code page pairs. Empty: the
    // resource has no such entry.
    std::vector<std::pair<WORD, WORD>> translations;
};

class CodecBackend {
public:
    virtual ~CodecBackend() = default;

    virtual BOOL ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo) = 0;

    virtual MMRESULT acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details, DWORD fdwDetails) = 0;
    virtual MMRESULT acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails) = 0;
    virtual MMRESULT acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD fdwEnum) = 0;
    virtual MMRESULT acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details, DWORD fdwDetails) = 0;
    virtual MMRESULT acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD fdwOpen) = 0;
    virtual MMRESULT acmDriverClose(HACMDRIVER had, DWORD fdwClose) = 0;

    // The directory that holds the driver files named by ICInfo's szDriver.
    virtual std::string SystemDirectory() const = 0;

    // Whether the driver file that ICInfo's szDriver names is where the
    // platform would load it from, looked up without loading it. A
    // compressor whose driver file is missing cannot be opened: it is not
    // installed. A backend whose drivers are not files finds them all.
    virtual bool DriverFileFound(std::string_view /*driverFile*/) const { return true; }

    // The version information of a driver the backend provides itself, asked
    // for by the path the version functions were given (the system directory,
    // a slash and the driver name). Nothing for any other path: that one is
    // read as a file.
    virtual std::optional<DriverVersionStrings> DriverVersion(std::string_view /*path*/) const
    {
        return std::nullopt;
    }

    // A backend whose libraries load on first use may load them on a thread
    // of its own from now on; a question asked meanwhile waits for them.
    virtual void StartLoading() {}
    // True while that thread loads: a question asked now would wait.
    virtual bool Loading() const { return false; }
    // Why the libraries could not be loaded, once they were tried (waits
    // for them); empty when they loaded or the backend needs none. Without
    // them every answer reads as "not installed", which then says nothing.
    virtual std::string LoadError() const { return {}; }
    // The backend that answers: itself, or, for one that only stands in
    // front of another for a while (the answers kept for a run), that other.
    virtual const CodecBackend& Source() const { return *this; }
};

// Chooses the backend; returns the one it replaces. Null unsets it.
// The caller keeps ownership.
CodecBackend* SetCodecBackend(CodecBackend* backend);
CodecBackend* GetCodecBackend();
// True while the backend set is loading its libraries (see StartLoading).
bool CodecBackendLoading();
// The LoadError of the backend set; empty when none is set.
std::string CodecBackendLoadError();

// Copies the directory of the codec backend's driver files, zero-terminated.
// Returns its length without the zero, or, when size is too small, the size
// it needs (with the zero) and copies nothing. 0 when there is no backend.
UINT GetSystemDirectoryA(char* buffer, UINT size);

// Sets a backend for the lifetime of the object and puts the previous one back.
class ScopedCodecBackend {
public:
    explicit ScopedCodecBackend(CodecBackend& backend) : previous_(SetCodecBackend(&backend)) {}
    ~ScopedCodecBackend() { SetCodecBackend(previous_); }
    ScopedCodecBackend(const ScopedCodecBackend&) = delete;
    ScopedCodecBackend& operator=(const ScopedCodecBackend&) = delete;

private:
    CodecBackend* previous_;
};

// The backend's DriverFileFound; false when no backend is set.
bool CodecDriverFileFound(std::string_view driverFile);

// Wide texts of the codec records (ICINFO's szDriver, ...) are UTF-16; the
// program's 8-bit texts are UTF-8.
// Converts up to the first zero or `capacity` units, whichever comes first.
// An unpaired surrogate becomes U+FFFD.
std::string WideToAnsi(const WCHAR* text, std::size_t capacity);
// Writes text into a wide buffer of `capacity` units, cut to what fits with
// its terminating zero (never in the middle of a surrogate pair). Invalid
// UTF-8 bytes become U+FFFD.
void AnsiToWide(std::string_view text, WCHAR* buffer, std::size_t capacity);
