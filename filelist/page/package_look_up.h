#pragma once
// The packages that would add the selected row's missing codecs, looked up
// on a thread of its own: the first question opens the system's package
// lists, a second or more the window's thread does not wait out. One
// look-up runs at a time; a look-up asked for while one runs waits for it,
// and only the last one asked for waits. The answer comes back through the
// window's message loop.

#include "missing_codec_packages.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class TForm;

class PackageLookUp {
public:
    explicit PackageLookUp(TForm& window);
    // Waits for the question being asked.
    ~PackageLookUp();
    PackageLookUp(const PackageLookUp&) = delete;
    PackageLookUp& operator=(const PackageLookUp&) = delete;

    using Answered = std::function<void(const MissingCodecPackages& packages)>;
    // Looks the packages of missing up; answered runs on the window's thread
    // once they are known, unless Drop or another Start came first. From the
    // window's thread.
    void Start(const MissingCodecs& missing, Answered answered);
    // The answer of the look-up asked for last is not shown; one still
    // waiting is not asked.
    void Drop();

private:
    struct Request {
        MissingCodecs missing;
        std::uint64_t number;
    };
    void Run();

    TForm& window_;
    // The window's thread's own: the number of the look-up whose answer is
    // shown, and what shows it. The posted answers find them through
    // alive_, which goes with this object.
    std::uint64_t current_ = 0;
    Answered answered_;
    std::shared_ptr<PackageLookUp*> alive_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> next_;
    bool stopping_ = false;
    std::thread thread_; // started at the first look-up
};
