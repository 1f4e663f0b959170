#pragma once
// The component behind the video compressor manager (vfw.h) and the audio
// compression manager (acm.h). The program picks one backend at start-up;
// tests swap in a scripted one. The free functions of vfw.h and acm.h
// forward to the backend that is set, and fail cleanly when none is.

#include "acm.h"
#include "vfw.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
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

// A system may install its codecs more than once, once for each kind of
// program: 64-bit Windows has the codecs of 64-bit programs and those of
// 32-bit programs. Each is a view, answered by a backend of its own; a
// backend made of views answers a codec question as installed when any view
// has the codec. Linux has FFmpeg's view, and GStreamer's where its players
// can read AVI files.
struct CodecViewName {
    std::string name;     // "32-bit": the report's fields and columns
    std::string programs; // "32-bit programs": the window's details lines
};

// Which views have a codec, and which could not be asked (their codec
// managers could not be loaded or started): bit i stands for view i.
struct CodecViewSet {
    DWORD have = 0;
    DWORD unknown = 0;
    bool operator==(const CodecViewSet&) const = default;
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

    // The name of a compressor that ICInfo gave, where the backend names it
    // itself (a player stack's decoder: its friendly name); nothing where its
    // driver file's version information names it.
    virtual std::optional<std::string> CompressorName(const ICINFO& /*info*/) const { return std::nullopt; }

    // A backend whose libraries load on first use may load them on a thread
    // of its own from now on; a question asked meanwhile waits for them.
    virtual void StartLoading() {}
    // True while that thread loads: a question asked now would wait.
    virtual bool Loading() const { return false; }
    // True while it has libraries it has not loaded yet, whether or not it
    // has started to.
    virtual bool LibrariesToLoad() const { return false; }
    // Why the libraries could not be loaded, once they were tried (waits
    // for them); empty when they loaded or the backend needs none. Without
    // them every answer reads as "not installed", which then says nothing.
    virtual std::string LoadError() const { return {}; }
    // The backend that answers: itself, or, for one that only stands in
    // front of another for a while (the answers kept for a run), that other.
    virtual const CodecBackend& Source() const { return *this; }

    // The views this backend is made of: a backend of its own is one view,
    // unnamed, itself. View(i) is the backend that answers for view i, and
    // ViewLoadError(i) why it cannot (empty when it can).
    virtual std::size_t ViewCount() const { return 1; }
    virtual CodecViewName ViewName(std::size_t /*view*/) const { return {}; }
    virtual CodecBackend& View(std::size_t /*view*/) { return *this; }
    virtual std::string ViewLoadError(std::size_t /*view*/) const { return LoadError(); }
    // The views that have the compressor for code installed (registered,
    // with its driver file found), and those that could not be asked. A
    // backend of its own asks itself.
    virtual CodecViewSet CompressorViews(FOURCC code);
    // The views whose audio compression manager knows the tag.
    virtual CodecViewSet FormatTagViews(DWORD tag);
    // A new run of questions (a report run, a selection, a build of a codec
    // page): views made for each run are made afresh when next asked.
    virtual void BeginSession() {}
};

// Chooses the backend; returns the one it replaces. Null unsets it.
// The caller keeps ownership.
CodecBackend* SetCodecBackend(CodecBackend* backend);
CodecBackend* GetCodecBackend();
// True while the backend set is loading its libraries (see StartLoading).
bool CodecBackendLoading();
// True while the backend set has libraries still to load (LibrariesToLoad).
bool CodecBackendHasLibrariesToLoad();
// The LoadError of the backend set; empty when none is set.
std::string CodecBackendLoadError();

// The views of the backend set, in order; one unnamed view when it is not
// made of views, none when no backend is set.
std::vector<CodecViewName> CodecViewNames();
// The views' names as the details lines give them ("32-bit programs").
std::vector<std::string> CodecViewPrograms();
// Why each view cannot answer, one entry a view (empty: it can).
std::vector<std::string> CodecViewLoadErrors();
// The names of the views in the set views (bit i for names[i]), in order,
// naming a stack of views by what their names share where all of them are
// in the set: views whose names differ only in a word ending in "-bit"
// ("VfW 64-bit", "VfW 32-bit") are one stack's views, named "VfW" then.
std::vector<std::string> GroupedViewNames(DWORD views, std::span<const std::string> names);

// The views of the backend set that have the compressor or the format tag.
// Nothing is asked, and nothing is set, when the backend set has fewer than
// two views: one view's answer is the answer itself.
CodecViewSet CodecViewsOfCompressor(FOURCC code);
CodecViewSet CodecViewsOfFormatTag(DWORD tag);
// Starts a new run of questions on the backend set (BeginSession).
void BeginCodecSession();
// Calls each(view) for each view in turn, with view's backend set for the
// call: what each view lists (the codec pages) is asked of it alone. Once,
// with view 0 the backend set, when it is not made of views.
void ForEachCodecView(const std::function<void(std::size_t view)>& each);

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
