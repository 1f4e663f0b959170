/*
 * Answers codec questions from the output of a helper program that is run once. The first
 * question, or the thread StartLoading creates, enters Answers, whose once_ flag lets a single
 * caller do Run while others wait. Run turns the outcome into either a parsed inventory or an
 * error text, and builds the inventory backend that questions are forwarded to. A failed run
 * therefore still answers, from an empty inventory, and LoadError tells why.
 */
#include "companion_codec_backend.h"

#include "driver_inventory.h"
#include "driver_inventory_backend.h"
#include "forwarding_codec_backend.h"
#include "windows_bridge.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

constexpr const char* companionName = "kinotell-codecs32.exe";
constexpr unsigned defaultTimeLimitMs = 5000;

// Up to 0xFFFF the status is printed in decimal, so 3 gives "3". The longest text, "0xC0000005",
// fits the buffer with its zero.
std::string StatusText(std::uint32_t status)
{
    char text[16];
    // A crash ends it with an exception code (0xC0000005), best read in hex.
    std::snprintf(text, sizeof text, status > 0xFFFF ? "0x%08X" : "%u", static_cast<unsigned>(status));
    return text;
}

// Whole seconds lose the decimals: 5000 gives "5 s", 2500 gives "2.5 s".
std::string SecondsText(unsigned ms)
{
    char text[16];
    if (ms % 1000 == 0)
        std::snprintf(text, sizeof text, "%u s", ms / 1000);
    else
        std::snprintf(text, sizeof text, "%.1f s", ms / 1000.0);
    return text;
}

// Runs the companion once, and answers from what it printed: every question
// waits for that, and is then forwarded to the inventory's backend (an empty
// one when the companion gave none).
class CompanionCodecBackend final : public ForwardingCodecBackend {
public:
    CompanionCodecBackend(std::string path, unsigned timeLimitMs) : path_(std::move(path)), timeLimitMs_(timeLimitMs) {}
    ~CompanionCodecBackend() override
    {
        // The thread uses this object's members, so it must end before they are destroyed; a
        // std::thread still joinable at destruction would also terminate the program. This can
        // wait as long as the helper's run takes.
        if (thread_.joinable())
            thread_.join();
    }

    void StartLoading() override
    {
        std::lock_guard lock(startMutex_);
        // Assigning a new thread over a joinable one would terminate the program, so later calls
        // do nothing.
        if (started_)
            return;
        started_ = true;
        loading_ = true;
        thread_ = std::thread([this] { Answers(); });
    }
    bool Loading() const override { return loading_; }
    std::string LoadError() const override
    {
        // error_ is written inside Run without a lock; passing through call_once first makes
        // reading it here sound.
        Answers();
        return error_;
    }

private:
    DriverInventoryCodecBackend& Answers() const override
    {
        std::call_once(once_, [this] { Run(); });
        return *answers_;
    }

    void Run() const
    {
        const std::string helper = "The 32-bit codec helper " + path_;
        const win32::ProgramRun run = win32::RunProgramForOutput(path_, timeLimitMs_, maxDriverInventoryBytes);
        DriverInventory inventory;
        switch (run.outcome) {
        case win32::RunOutcome::missing:
            error_ = helper + " is missing";
            break;
        case win32::RunOutcome::notAProgram:
            error_ = helper + " is not a program this Windows can run";
            break;
        case win32::RunOutcome::notStarted:
            error_ = helper + " could not be started (error " + std::to_string(run.error) + ")";
            break;
        case win32::RunOutcome::timedOut:
            error_ = helper + " did not answer within " + SecondsText(timeLimitMs_);
            break;
        case win32::RunOutcome::tooMuchOutput:
            error_ = helper + " printed more than " + std::to_string(maxDriverInventoryBytes >> 20) + " MB";
            break;
        case win32::RunOutcome::ran:
            // A run that ended with a failure status is refused before its output is parsed, even
            // if it printed something.
            if (run.status != 0) {
                error_ = helper + " ended with status " + StatusText(run.status);
                break;
            }
            ParsedDriverInventory parsed = ParseDriverInventory(run.output);
            if (parsed.inventory)
                inventory = std::move(*parsed.inventory);
            else
                error_ = helper + " printed no whole inventory: " + parsed.error;
            break;
        }
        // Reached on each outcome, so answers_ is not null when Answers dereferences it.
        answers_ = std::make_unique<DriverInventoryCodecBackend>(std::move(inventory));
        loading_ = false;
    }

    std::string path_;
    unsigned timeLimitMs_;
    // Mutable because const questions such as LoadError may be the ones that trigger the run.
    mutable std::once_flag once_;
    mutable std::unique_ptr<DriverInventoryCodecBackend> answers_;
    mutable std::string error_;
    mutable std::atomic<bool> loading_{false};
    // Guards started_ and thread_ against two callers of StartLoading; the run itself is guarded
    // by once_.
    std::mutex startMutex_;
    bool started_ = false;
    std::thread thread_;
};

} // namespace

bool SystemRuns32BitPrograms()
{
    return !win32::SystemWow64Directory().empty();
}

std::string CompanionPath()
{
    // When the program's directory is unknown, the bare file name is returned instead of a path
    // starting with a backslash.
    const std::string directory = win32::RunningProgramDirectory();
    return directory.empty() ? std::string(companionName) : directory + "\\" + companionName;
}

std::unique_ptr<CodecBackend> MakeCompanionCodecBackend(std::string companionPath)
{
    return MakeCompanionCodecBackend(std::move(companionPath), defaultTimeLimitMs);
}

// Starts nothing and doesn't check the path: a wrong one shows up in LoadError after the first
// run.
std::unique_ptr<CodecBackend> MakeCompanionCodecBackend(std::string companionPath, unsigned timeLimitMs)
{
    return std::make_unique<CompanionCodecBackend>(std::move(companionPath), timeLimitMs);
}
