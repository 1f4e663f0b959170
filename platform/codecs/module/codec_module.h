#pragma once
// The codec backend built as a loadable module: the program starts without
// FFmpeg's libraries and loads them when the first codec question comes, or
// earlier on a background thread (StartLoading).

#include "codec_backend.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// The one symbol a codec module exports: a new backend, owned by the caller.
extern "C" using CreateCodecBackendFunction = CodecBackend*();
inline constexpr const char* createCodecBackendSymbol = "KinotellCreateCodecBackend";

// Loads the module at modulePath once, on first use or from StartLoading,
// and forwards every question to the backend it creates (each virtual of
// CodecBackend, those with a default too: a new one must be added here; but
// the views', which a backend of one view answers from the others). When the module
// cannot be loaded (a file it needs missing, or cut short: library_files.h), LoadError() says why (the programs tell the user), and
// every question fails as for a codec that is not installed. A load that
// fails for want of descriptors is tried again for some seconds.
class LoadedCodecBackend final : public CodecBackend {
public:
    // The FFmpeg module beside the program: <program's directory>/../lib/kinotell/.
    LoadedCodecBackend();
    explicit LoadedCodecBackend(std::string modulePath);
    ~LoadedCodecBackend() override;
    LoadedCodecBackend(const LoadedCodecBackend&) = delete;
    LoadedCodecBackend& operator=(const LoadedCodecBackend&) = delete;

    // Loads the module on a thread of its own; a question asked meanwhile
    // waits for it. Does nothing once loading has started.
    void StartLoading() override;
    bool Loading() const override;
    bool LibrariesToLoad() const override { return !loadEnded_; }
    std::string LoadError() const override;

    BOOL ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo) override;
    MMRESULT acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD fdwEnum) override;
    MMRESULT acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD fdwOpen) override;
    MMRESULT acmDriverClose(HACMDRIVER had, DWORD fdwClose) override;
    std::string SystemDirectory() const override;
    std::optional<DriverVersionStrings> DriverVersion(std::string_view path) const override;

private:
    CodecBackend* Loaded() const; // null when the module could not be loaded
    void Load();

    std::string modulePath_;
    mutable std::once_flag loadOnce_;
    std::atomic<bool> loadStarted_ = false;      // by StartLoading
    mutable std::atomic<bool> loadEnded_ = false; // loaded, or failed to
    std::thread loader_;
    std::mutex startMutex_;
    void* handle_ = nullptr;
    std::unique_ptr<CodecBackend> backend_;
    std::string loadError_;
};

// Where the program's codec module lies: the directory of the running
// program, then ../lib/kinotell/libkinotell_ffmpeg.so.
std::string DefaultCodecModulePath();
