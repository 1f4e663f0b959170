#include "read_ahead.h"

#include <algorithm>
#include <new>
#include <utility>

ReadAhead::ReadAhead(std::size_t threads, std::size_t window) : window_(std::max(window, threads))
{
    threads = std::max<std::size_t>(threads, 1);
    readers_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        readers_.emplace_back([this] { ReaderLoop(); });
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

bool ReadAhead::Push(std::string path, std::size_t maxQueued)
{
    std::unique_lock lock(mutex_);
    space_.wait(lock, [&] { return stopping_ || maxQueued == 0 || entries_.size() < maxQueued; });
    if (stopping_)
        return false;
    if (closed_)
        return true;
    entries_.push_back(Entry{State::Queued, FileRead{std::move(path), {}, nullptr}});
    lock.unlock();
    work_.notify_one();
    done_.notify_all();
    return true;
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
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return stopping_ || (nextToRead_ < entries_.size() && nextToRead_ < window_); });
        if (stopping_)
            return;
        const std::size_t number = firstNumber_ + nextToRead_++;
        Entry& claimed = entries_[number - firstNumber_];
        claimed.state = State::Reading;
        const std::string path = claimed.read.path;
        lock.unlock();

        // Read outside the lock into a buffer of this read's own.
        auto buffer = std::unique_ptr<std::array<std::uint8_t, readAheadBytes>>(
            new (std::nothrow) std::array<std::uint8_t, readAheadBytes>);
        FileStart file;
        if (buffer)
            file = ReadFileStart(path.c_str(), buffer->data(), buffer->size());
        else
            file.error = fileReadOther;

        lock.lock();
        // Entries before it may have been taken meanwhile, never this one:
        // only entries whose read is done leave the queue.
        Entry& entry = entries_[number - firstNumber_];
        entry.read.file = file;
        entry.read.buffer = std::move(buffer);
        entry.state = State::Done;
        done_.notify_all();
    }
}

FileRead ReadAhead::PopFront(std::unique_lock<std::mutex>& lock)
{
    FileRead read = std::move(entries_.front().read);
    entries_.pop_front();
    ++firstNumber_;
    --nextToRead_;
    lock.unlock();
    work_.notify_all(); // the window moved on: one more path may be read
    space_.notify_all();
    return read;
}

std::optional<FileRead> ReadAhead::TakeNext()
{
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return stopping_ || (entries_.empty() ? closed_ : entries_.front().state == State::Done); });
    if (stopping_ || entries_.empty() || entries_.front().state != State::Done)
        return std::nullopt;
    return PopFront(lock);
}

std::optional<FileRead> ReadAhead::TakeIfAhead(const std::string& path, std::size_t lookAhead)
{
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return stopping_ || closed_ || !entries_.empty(); });
    if (stopping_)
        return std::nullopt;
    const std::size_t reach = std::min(entries_.size(), lookAhead);
    std::size_t at = 0;
    while (at < reach && entries_[at].read.path != path)
        ++at;
    if (at == reach)
        return std::nullopt;
    // Drop what came before it (each once its read is done), then take it.
    for (std::size_t i = 0; i <= at; ++i) {
        done_.wait(lock, [&] { return stopping_ || entries_.front().state == State::Done; });
        if (stopping_)
            return std::nullopt;
        if (i < at) {
            PopFront(lock);
            lock.lock();
        }
    }
    return PopFront(lock);
}
