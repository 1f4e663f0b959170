/*
 * Runs package look-ups on one worker thread and posts each answer to the window's message loop.
 * Start and Drop both advance current_, and an answer is shown only while its number matches:
 * look-up 1 is discarded once a second Start has made current_ 2.
 */
#include "package_look_up.h"

#include "form.h"

#include <utility>

PackageLookUp::PackageLookUp(TForm& window) : window_(window), alive_(std::make_shared<PackageLookUp*>(this)) {}

PackageLookUp::~PackageLookUp()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void PackageLookUp::Start(const MissingCodecs& missing, Answered answered)
{
    answered_ = std::move(answered);
    {
        const std::lock_guard lock(mutex_);
        next_ = Request{missing, ++current_};
    }
    wake_.notify_one();
    if (!thread_.joinable())
        thread_ = std::thread([this] { Run(); });
}

void PackageLookUp::Drop()
{
    ++current_;
    answered_ = nullptr;
    const std::lock_guard lock(mutex_);
    next_.reset();
}

void PackageLookUp::Run()
{
    // Weak, because a posted answer may still sit in the message loop once this object is gone;
    // lock() then gives null.
    const std::weak_ptr<PackageLookUp*> alive = alive_;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || next_; });
        if (stopping_)
            return;
        const Request request = *std::exchange(next_, std::nullopt);
        // Released while asking, so that Start and Drop need not wait out a slow question.
        lock.unlock();
        MissingCodecPackages packages = PackagesAdding(request.missing);
        window_.post([alive, number = request.number, packages = std::move(packages)] {
            const std::shared_ptr<PackageLookUp*> lookUp = alive.lock();
            if (lookUp && (*lookUp)->current_ == number && (*lookUp)->answered_)
                (*lookUp)->answered_(packages);
        });
        lock.lock();
    }
}
