// Starting a program for its output, and the folders of the running program
// and of the 32-bit system files, behind windows_bridge.h.

#include "windows_bridge.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace win32 {
namespace {

// Runs a program without a window, catching its standard output in a pipe under limits of time and
// size, and finds the folders of the running program and of the 32-bit system files.
// RunProgramForOutput checks the file, starts it, polls pipe and process in turn, and ends with an
// outcome, plus an exit status if the program finished by itself. Wide and Utf8 convert paths
// between the callers' UTF-8 and the platform's UTF-16, and Handle closes what each early return
// leaves open.
std::wstring Wide(const std::string& text)
{
    const int room = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (room <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(room), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), room);
    wide.resize(static_cast<std::size_t>(room - 1));
    return wide;
}

std::string Utf8(const std::wstring& wide)
{
    const int room = ::WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (room <= 0)
        return {};
    std::string text(static_cast<std::size_t>(room), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), room, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(room - 1));
    return text;
}

class Handle {
public:
    Handle() = default;
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, other calls as null; both become null
    // here, so Close has one test.
    explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // For calls that fill in a handle. What is held is overwritten without being closed, so use it
    // on an empty Handle only.
    HANDLE* Out() { return &h_; }
    HANDLE Get() const { return h_; }
    void Close()
    {
        if (h_)
            ::CloseHandle(h_);
        h_ = nullptr;
    }

private:
    HANDLE h_ = nullptr;
};

} // namespace

ProgramRun RunProgramForOutput(const std::string& path, unsigned timeoutMs, std::size_t maxOutput)
{
    // notStarted doubles as the mark of an undisturbed run: after the polling loop, any other
    // value means that a limit was hit.
    ProgramRun run{RunOutcome::notStarted, 0, 0, {}};
    const std::wstring program = Wide(path);
    const DWORD attributes = ::GetFileAttributesW(program.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        run.outcome = RunOutcome::missing;
        return run;
    }

    // Makes the handles inheritable, as the program must receive the write end and NUL. The read
    // end is taken back out below, since the program has no use for it.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle readEnd, writeEnd;
    if (!::CreatePipe(readEnd.Out(), writeEnd.Out(), &inherit, 1 << 16)) {
        run.error = ::GetLastError();
        return run;
    }
    ::SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);
    Handle nowhere(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nowhere.Get();
    startup.hStdOutput = writeEnd.Get();
    startup.hStdError = nowhere.Get();
    // CreateProcessW may write to the command line, hence a string of its own; the quotes keep a
    // path with spaces one argument.
    std::wstring commandLine = L"\"" + program + L"\"";
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                          nullptr, &startup, &process)) {
        run.error = ::GetLastError();
        run.outcome = run.error == ERROR_BAD_EXE_FORMAT || run.error == ERROR_EXE_MACHINE_TYPE_MISMATCH
                || run.error == ERROR_BAD_FORMAT
            ? RunOutcome::notAProgram
            : run.error == ERROR_FILE_NOT_FOUND || run.error == ERROR_PATH_NOT_FOUND ? RunOutcome::missing
                                                                                    : RunOutcome::notStarted;
        return run;
    }
    Handle processHandle(process.hProcess);
    Handle threadHandle(process.hThread);
    writeEnd.Close(); // the pipe ends when the program's copy does
    nowhere.Close();

    // Reads what is there without waiting; the program's end is waited for
    // in short steps meanwhile, so the time limit holds whatever it does.
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    std::vector<char> buffer(1 << 16);
    bool ended = false;
    for (;;) {
        DWORD available = 0;
        // This fails once the write end is closed everywhere and the pipe is drained; available
        // then stays 0 and the loop ends below.
        const bool open = ::PeekNamedPipe(readEnd.Get(), nullptr, 0, nullptr, &available, nullptr) != 0;
        if (available > 0) {
            DWORD got = 0;
            // Asks for no more than is already there, so the read cannot block past the deadline.
            if (!::ReadFile(readEnd.Get(), buffer.data(), static_cast<DWORD>(std::min<std::size_t>(available, buffer.size())),
                            &got, nullptr))
                break;
            run.output.append(buffer.data(), got);
            // Exactly maxOutput bytes are still accepted. The piece that goes over the limit stays
            // in the output.
            if (run.output.size() > maxOutput) {
                run.outcome = RunOutcome::tooMuchOutput;
                break;
            }
            continue;
        }
        // Reached only with the pipe empty. ended comes from the pass before, so the pipe was
        // looked at once more after the exit, and a child process still holding it open cannot
        // keep the loop going.
        if (ended || !open)
            break;
        if (::GetTickCount64() >= deadline) {
            run.outcome = RunOutcome::timedOut;
            break;
        }
        // Once it has ended, what it wrote is in the pipe: one more look.
        ended = ::WaitForSingleObject(processHandle.Get(), 5) == WAIT_OBJECT_0;
    }
    // A limit was hit: the program is ended and given up to two seconds to go, and the output so
    // far is returned.
    if (run.outcome != RunOutcome::notStarted) {
        ::TerminateProcess(processHandle.Get(), 1);
        ::WaitForSingleObject(processHandle.Get(), 2000);
        return run;
    }
    // The pipe closed: the program is ending, if it has not yet.
    if (::WaitForSingleObject(processHandle.Get(), static_cast<DWORD>(
            std::max<LONGLONG>(0, static_cast<LONGLONG>(deadline - std::min(deadline, ::GetTickCount64())))))
        != WAIT_OBJECT_0) {
        ::TerminateProcess(processHandle.Get(), 1);
        ::WaitForSingleObject(processHandle.Get(), 2000);
        run.outcome = RunOutcome::timedOut;
        return run;
    }
    DWORD status = 0;
    ::GetExitCodeProcess(processHandle.Get(), &status);
    run.status = status;
    run.outcome = RunOutcome::ran;
    return run;
}

std::string RunningProgramDirectory()
{
    std::wstring path(260, L'\0');
    for (;;) {
        // A buffer that is too small gets a cut-off path and a length equal to its size, so only a
        // shorter length is a whole path. The buffer doubles from 260 until it has passed 32768,
        // the longest path the platform allows.
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L"\\/");
    // The separator is left off: C:\Tools\a.exe gives C:\Tools.
    return Utf8(slash == std::wstring::npos ? std::wstring() : path.substr(0, slash));
}

std::string SystemWow64Directory()
{
    wchar_t directory[MAX_PATH + 1] = {};
    const UINT length = ::GetSystemWow64DirectoryW(directory, MAX_PATH);
    // 0 is the answer of a 32-bit Windows, which has no such folder; MAX_PATH or more would mean
    // that the buffer was too small.
    if (length == 0 || length >= MAX_PATH)
        return {};
    const DWORD attributes = ::GetFileAttributesW(directory);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return Utf8(directory);
}

// The error mode holds for the whole process and is inherited by programs started afterwards, so a
// crash in one run by RunProgramForOutput does not wait on a dialog box.
void EndCrashesQuietly()
{
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

} // namespace win32
