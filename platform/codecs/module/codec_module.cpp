/*
 * Stands in for a codec backend that lives in a shared library, loading that library once and
 * passing questions on to the object it creates. The forwarding methods go through Loaded(), whose
 * once_flag runs Load() for the first caller, be it a question or the thread from StartLoading,
 * and holds the others until it ends. After that backend_ and loadError_ stay as they are until
 * destruction, so they are read without a lock. A null backend_ then goes with a reason in
 * loadError_.
 */
#include "codec_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include "file_read.h"
#include "library_files.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace {

constexpr const char* moduleRelativePath = "/../lib/kinotell/libkinotell_ffmpeg.so";

} // namespace

// A program at /usr/bin/player gives /usr/bin/../lib/kinotell/libkinotell_ffmpeg.so; the ".." is
// left for the system to resolve.
std::string DefaultCodecModulePath()
{
    char program[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
    if (n <= 0)
        return moduleRelativePath + 1; // relative to the current directory, as a last resort
    const std::string path(program, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/')) + moduleRelativePath;
}

LoadedCodecBackend::LoadedCodecBackend() : LoadedCodecBackend(DefaultCodecModulePath()) {}

LoadedCodecBackend::LoadedCodecBackend(std::string modulePath) : modulePath_(std::move(modulePath)) {}

LoadedCodecBackend::~LoadedCodecBackend()
{
    // The thread works on this object's members, so it must have ended before they go; joining
    // waits out a load still under way.
    if (loader_.joinable())
        loader_.join();
    // The module's libraries stay loaded: FFmpeg registers nothing that
    // must be undone, and unloading at exit only costs time.
    backend_.reset();
}

void LoadedCodecBackend::StartLoading()
{
    // Two callers at once must not both find loader_ without a thread: assigning to a std::thread
    // that still holds one ends the program.
    const std::lock_guard lock(startMutex_);
    if (!loader_.joinable()) {
        // Set before the thread exists, so that Loading() is already true when this returns,
        // unless the load has ended by then.
        loadStarted_ = true;
        loader_ = std::thread([this] { Loaded(); });
    }
}

bool LoadedCodecBackend::Loading() const
{
    return loadStarted_ && !loadEnded_;
}

std::string LoadedCodecBackend::LoadError() const
{
    Loaded();
    return loadError_;
}

void LoadedCodecBackend::Load()
{
    // A file cut short would be mapped all the same and kill the program
    // with SIGBUS: it is a load error instead.
    if (std::string cutShort = LibraryCutShort(modulePath_); !cutShort.empty()) {
        loadError_ = std::move(cutShort);
        return;
    }
    // The loader opens each library in turn: with every descriptor taken
    // by the readers and the walk for a moment, it waits for one.
    DescriptorWait wait;
    for (;;) {
        // RTLD_NOW makes an unresolved function fail here, with a message, instead of at its first
        // call.
        handle_ = dlopen(modulePath_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_)
            break;
        const char* why = dlerror();
        loadError_ = why ? why : "cannot load " + modulePath_;
        // dlopen gives no error number, so a shortage of descriptors is recognised by the system's
        // own text for it within the message; another failure is final.
        if (loadError_.find(std::strerror(EMFILE)) == std::string::npos
            && loadError_.find(std::strerror(ENFILE)) == std::string::npos)
            return;
        if (!wait.Wait())
            return;
    }
    loadError_.clear();
    auto* create = reinterpret_cast<CreateCodecBackendFunction*>(dlsym(handle_, createCodecBackendSymbol));
    if (!create) {
        loadError_ = modulePath_ + " has no " + createCodecBackendSymbol;
        return;
    }
    backend_.reset(create());
    if (!backend_)
        loadError_ = "not enough memory for the codec backend";
    // A module whose libraries load but cannot start says why.
    else if (loadError_ = backend_->LoadError(); !loadError_.empty())
        backend_.reset();
}

CodecBackend* LoadedCodecBackend::Loaded() const
{
    // A failed load returns normally too, which uses up the flag: later callers get null at once
    // and no new attempt is made.
    std::call_once(loadOnce_, [this] {
        const_cast<LoadedCodecBackend*>(this)->Load();
        loadEnded_ = true;
    });
    return backend_.get();
}

BOOL LoadedCodecBackend::ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo)
{
    CodecBackend* backend = Loaded();
    return backend ? backend->ICInfo(fccType, fccHandler, icinfo) : 0;
}

MMRESULT LoadedCodecBackend::acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details, DWORD fdwDetails)
{
    CodecBackend* backend = Loaded();
    return backend ? backend->acmFormatTagDetailsA(had, details, fdwDetails) : MMSYSERR_ERROR;
}

MMRESULT LoadedCodecBackend::acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails)
{
    CodecBackend* backend = Loaded();
    return backend ? backend->acmFormatDetailsA(had, details, fdwDetails) : MMSYSERR_ERROR;
}

MMRESULT LoadedCodecBackend::acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD fdwEnum)
{
    CodecBackend* backend = Loaded();
    return backend ? backend->acmDriverEnum(fnCallback, dwInstance, fdwEnum) : MMSYSERR_ERROR;
}

MMRESULT LoadedCodecBackend::acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details, DWORD fdwDetails)
{
    CodecBackend* backend = Loaded();
    return backend ? backend->acmDriverDetailsA(hadid, details, fdwDetails) : MMSYSERR_ERROR;
}

MMRESULT LoadedCodecBackend::acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD fdwOpen)
{
    CodecBackend* backend = Loaded();
    return backend ? backend->acmDriverOpen(phad, hadid, fdwOpen) : MMSYSERR_ERROR;
}

MMRESULT LoadedCodecBackend::acmDriverClose(HACMDRIVER had, DWORD fdwClose)
{
    CodecBackend* backend = Loaded();
    return backend ? backend->acmDriverClose(had, fdwClose) : MMSYSERR_ERROR;
}

std::string LoadedCodecBackend::SystemDirectory() const
{
    // Can block although the method is const: the first call loads the module.
    const CodecBackend* backend = Loaded();
    return backend ? backend->SystemDirectory() : std::string();
}

std::optional<DriverVersionStrings> LoadedCodecBackend::DriverVersion(std::string_view path) const
{
    const CodecBackend* backend = Loaded();
    return backend ? backend->DriverVersion(path) : std::nullopt;
}
