#include "read_ahead.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <utility>

namespace {

// A read from the page cache takes a few microseconds; one that waits for a
// disk or a network, from some tens to thousands.
constexpr auto slowRead = std::chrono::microseconds(30);
// Slow reads in a row that start the readers. On a cold disk or a share
// every read is slow; from the page cache one now and then is too (the
// first ones while the codec libraries load, a preempted one later), and
// waking readers for those costs more than it saves.
constexpr int slowReadsToStartReaders = 8;

// Tries at taking the lock before waiting for it.
constexpr int lockTries = 100;

} // namespace

// The lock is held for a few moves at a time: a thread that finds it taken
// tries again for a moment rather than going to sleep at once, which costs
// both threads far more than the wait.
void ReadAhead::LockSoon(std::unique_lock<std::mutex>& lock)
{
    for (int i = 0; i < lockTries; ++i)
        if (lock.try_lock())
            return;
    lock.lock();
}

ReaderBudget ReadersForFreeDescriptors(std::size_t wanted)
{
    const std::size_t budget = FreeDescriptors() / 2;
    wanted = std::max<std::size_t>(wanted, 1);
    if (budget >= wanted * FileStartReader::maxDescriptors)
        return {wanted, FileStartReader::maxDescriptors - 1};
    return {std::clamp<std::size_t>(budget / 2, 1, wanted), 1};
}

ReadAhead::ReadAhead(std::size_t threads, std::size_t window, Readers start, std::size_t heldDirectories)
    : threads_(std::max<std::size_t>(threads, 1)), window_(std::max(window, threads_)),
      heldDirectories_(heldDirectories), takerReader_(heldDirectories)
{
    readers_.reserve(threads_);
    const std::lock_guard lock(mutex_);
    if (start == Readers::AtOnce)
        StartReaders(threads_);
    else if (start == Readers::OneAtFirst)
        StartReaders(1);
}

// Starts readers up to count; the lock is held. All of them started, the
// taker stops reading ahead of the front.
void ReadAhead::StartReaders(std::size_t count)
{
    while (readers_.size() < count)
        readers_.emplace_back([this] { ReaderLoop(); });
    allReaders_ = readers_.size() == threads_;
}

ReadAhead::~ReadAhead()
{
    Stop();
    for (std::thread& reader : readers_)
        reader.join();
}

void ReadAhead::Stop()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    space_.notify_all();
    done_.notify_all();
}

bool ReadAhead::Push(std::string path, ListedFile listed, std::size_t maxQueued, std::string sortKey)
{
    std::unique_lock lock(mutex_);
    if (maxQueued != 0 && entries_.size() >= maxQueued && !stopping_) {
        // Woken once half the queue has been taken: a walk that ran ahead
        // then lists a batch, not one path per path taken.
        pushLimit_ = maxQueued;
        ++waitingPushers_;
        space_.wait(lock, [&] { return stopping_ || entries_.size() <= maxQueued / 2; });
        --waitingPushers_;
    }
    if (stopping_)
        return false;
    if (closed_)
        return true;
    const bool wasEmpty = entries_.empty();
    entries_.push_back(Entry{State::Queued, listed, FileRead{std::move(path), std::move(sortKey), {}, nullptr}});
    NotifyPushed(lock, wasEmpty, entries_.size() - 1);
    return true;
}

// Paths from entries_[firstNew] on were just pushed; unlocks.
void ReadAhead::NotifyPushed(std::unique_lock<std::mutex>& lock, bool wasEmpty, std::size_t firstNew)
{
    // A reader is woken only when one waits for a path: busy readers go on
    // to the next path by themselves, and waking one costs more than a read
    // from cache.
    const bool wake = idleReaders_ > 0 && nextToRead_ == firstNew && nextToRead_ < window_;
    lock.unlock();
    if (wake)
        work_.notify_one();
    if (wasEmpty)
        done_.notify_all(); // a taker may wait for a path to come
}

void ReadAhead::Close()
{
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    done_.notify_all();
}

void ReadAhead::ReaderLoop()
{
    FileStartReader reader(heldDirectories_);
    std::unique_lock lock(mutex_);
    const auto hasWork = [&] { return stopping_ || (nextToRead_ < entries_.size() && nextToRead_ < window_); };
    for (;;) {
        // Once descriptors ran short, an idle reader holds no directory: one
        // that waits for a descriptor may need it. (Reopening them after
        // each pause costs time otherwise.)
        if (!hasWork() && DescriptorsRanShort())
            reader.Release();
        ++idleReaders_;
        work_.wait(lock, hasWork);
        --idleReaders_;
        if (stopping_)
            return;
        const std::size_t number = firstNumber_ + nextToRead_++;
        Entry& claimed = entries_[number - firstNumber_];
        claimed.state = State::Reading;
        // The entry stays where it is while it is read (see ReadClaimed):
        // its path is used in place.
        ReadClaimed(lock, number, claimed.read.path, claimed.listed, reader);
    }
}

// Reads the claimed entry `number` outside the lock, into a buffer of its
// own. Entries before it may be taken meanwhile, never this one: only
// entries whose read is done leave the queue, and the queue is a deque, so
// the entry and its path stay in place. Returns how long the read itself
// took, without the waits for the lock around it.
ReadAhead::ReadTime ReadAhead::ReadClaimed(std::unique_lock<std::mutex>& lock, std::size_t number,
                                           const std::string& path, const ListedFile& listed, FileStartReader& reader,
                                           bool countSleeps)
{
    std::unique_ptr<ReadBuffer> buffer;
    if (!spareBuffers_.empty()) {
        buffer = std::move(spareBuffers_.back());
        spareBuffers_.pop_back();
    }
    lock.unlock();
    if (!buffer)
        buffer.reset(new (std::nothrow) ReadBuffer);
    FileStart file;
    const long sleepsBefore = countSleeps ? ThreadSleepCount() : -1;
    const auto start = std::chrono::steady_clock::now();
    if (buffer)
        file = reader.Read(path, listed, buffer->data(), buffer->size());
    else
        file.error = fileReadOther;
    ReadTime time;
    time.took = std::chrono::steady_clock::now() - start;
    if (sleepsBefore >= 0)
        time.slept = ThreadSleepCount() > sleepsBefore;
    LockSoon(lock);
    Entry& entry = entries_[number - firstNumber_];
    entry.read.file = file;
    entry.read.buffer = std::move(buffer);
    entry.state = State::Done;
    if (number == firstNumber_) // takers wait for the first entry only
        done_.notify_all();
    return time;
}

// While not every reader has started, the taker reads too: the next path no
// one has started, whether the first one or one ahead of the first being
// read by a reader.
bool ReadAhead::TakerMayHelp() const
{
    return !allReaders_ && nextToRead_ < entries_.size() && nextToRead_ < window_;
}

// The taker reads the first entry itself when no reader has started it, and
// starts all the readers once it has seen its reads to be slow.
void ReadAhead::WaitForFront(std::unique_lock<std::mutex>& lock)
{
    for (;;) {
        done_.wait(lock, [&] {
            return stopping_ || entries_.front().state != State::Reading || TakerMayHelp();
        });
        if (stopping_ || entries_.front().state == State::Done)
            return;
        // The first entry no one has started: the front itself when it is queued.
        Entry& next = entries_[nextToRead_];
        const std::size_t number = firstNumber_ + nextToRead_++;
        const std::string& path = next.read.path;
        const ListedFile listed = next.listed;
        next.state = State::Reading;
        // The read alone: waiting for the lock a reader or the walk holds
        // says nothing of the disk. Once one read was slow, the next ones
        // count only if the thread slept in them: on a busy machine reads
        // from the page cache now and then take long in a row, waiting for
        // the processor, and starting every reader for them costs far more.
        const ReadTime read = ReadClaimed(lock, number, path, listed, takerReader_, slowReadsInARow_ > 0);
        const bool slow = read.took >= slowRead && read.slept;
        slowReadsInARow_ = slow ? slowReadsInARow_ + 1 : 0;
        if (!allReaders_ && slowReadsInARow_ >= slowReadsToStartReaders && !stopping_) {
            StartReaders(threads_);
            work_.notify_all();
            takerReader_.Release(); // it reads no more
        }
    }
}

FileRead ReadAhead::PopFront(std::unique_lock<std::mutex>& lock)
{
    const bool claimed = entries_.front().state != State::Queued;
    FileRead read = std::move(entries_.front().read);
    entries_.pop_front();
    ++firstNumber_;
    if (claimed)
        --nextToRead_;
    // A lone reader that reached the end of the window is woken once half of
    // it is free again, not for every file taken: on a fast disk waking it
    // costs more than a read.
    const std::size_t reach = allReaders_ ? window_ : std::max<std::size_t>(window_ / 2, 1);
    const bool wake = idleReaders_ > 0 && nextToRead_ < entries_.size() && nextToRead_ < reach;
    const bool room = waitingPushers_ > 0 && entries_.size() <= pushLimit_ / 2;
    lock.unlock();
    if (wake)
        work_.notify_one(); // the window moved on: one more path may be read
    if (room)
        space_.notify_all();
    return read;
}

std::optional<FileRead> ReadAhead::TakeNext(std::unique_ptr<ReadBuffer> done)
{
    std::unique_lock lock(mutex_, std::defer_lock);
    LockSoon(lock);
    if (done && spareBuffers_.size() < window_)
        spareBuffers_.push_back(std::move(done));
    done_.wait(lock, [&] { return stopping_ || closed_ || !entries_.empty(); });
    if (stopping_ || entries_.empty())
        return std::nullopt;
    WaitForFront(lock);
    if (stopping_)
        return std::nullopt;
    return PopFront(lock);
}

std::optional<FileRead> ReadAhead::TakeIfAhead(const std::string& path, std::size_t lookAhead)
{
    std::unique_lock lock(mutex_);
    if (stopping_)
        return std::nullopt;
    const std::size_t reach = std::min(entries_.size(), lookAhead);
    std::size_t at = 0;
    while (at < reach && entries_[at].read.path != path)
        ++at;
    if (at == reach) {
        // Not listed yet (the walk is behind, so what it listed was passed
        // already) or not listed at all (the tree changed): either way the
        // caller reads it, and the paths queued are dropped, those being
        // read once read.
        while (!entries_.empty()) {
            done_.wait(lock, [&] { return stopping_ || entries_.front().state != State::Reading; });
            if (stopping_)
                break;
            PopFront(lock);
            lock.lock();
        }
        return std::nullopt;
    }
    // Drop what came before it (unread, or once read), then take it.
    for (std::size_t i = 0; i < at; ++i) {
        done_.wait(lock, [&] { return stopping_ || entries_.front().state != State::Reading; });
        if (stopping_)
            return std::nullopt;
        PopFront(lock);
        lock.lock();
    }
    WaitForFront(lock);
    if (stopping_)
        return std::nullopt;
    return PopFront(lock);
}
