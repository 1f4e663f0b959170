#pragma once
// Reading the start of files ahead of their analysis, on a bounded pool of
// threads, for folders on slow disks and network shares where each file
// costs a round trip. The threads only fetch bytes (ReadFileStart); the
// reads are taken in the order the paths were given, on one thread, and
// analysed there.
//
//     ReadAhead ahead(8, 64);
//     ahead.Push(path, listed);        // from a walk, any thread
//     ahead.Close();                   // no more paths
//     while (auto read = ahead.TakeNext())
//         Analyse(read->path, read->file, read->bytes());
//
// At most `window` files are read but not yet taken: memory stays bounded
// whatever the number of paths.

#include "file_read.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

inline constexpr std::size_t readAheadBytes = 12288;

using ReadBuffer = std::array<std::uint8_t, readAheadBytes>;

// One file's start as a reader thread saw it: path, the outcome of its one
// open-read-close, and the bytes read.
struct FileRead {
    std::string path;
    std::string sortKey; // what the pusher gave with the path, handed back as it was
    FileStart file;
    std::unique_ptr<ReadBuffer> buffer;

    std::span<const std::uint8_t> bytes() const
    {
        return buffer ? std::span<const std::uint8_t>(buffer->data(), file.n) : std::span<const std::uint8_t>();
    }
};

// How many readers fit half the descriptors free now, at most wanted: each
// holding four directories while there is room for that, else one (two
// descriptors a reader), so that a low limit of open files costs few
// readers.
struct ReaderBudget {
    std::size_t readers = 1;
    std::size_t heldDirectories = 1;
};
ReaderBudget ReadersForFreeDescriptors(std::size_t wanted);

class ReadAhead {
public:
    // When the reader threads start to read. Reading from the page cache
    // takes microseconds, less than waking a thread: there the taker reads
    // each file itself when its turn comes (WhenReadsAreSlow), or shares the
    // reads with one reader that keeps going without being woken per file
    // (OneAtFirst); all the readers join in once the taker's reads are seen
    // to be slow (a cold disk, a network share). AtOnce starts them all.
    enum class Readers { WhenReadsAreSlow, OneAtFirst, AtOnce };

    // Up to threads >= 1 reader threads; window >= threads. Each reader
    // holds up to heldDirectories directories open (FileStartReader).
    ReadAhead(std::size_t threads, std::size_t window, Readers start = Readers::WhenReadsAreSlow,
              std::size_t heldDirectories = FileStartReader::maxDescriptors - 1);
    // Stops and joins the readers (see Stop).
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Appends a path to read, with what its listing said it was (and a sort
    // key, if the taker wants one made ahead). When maxQueued paths are
    // queued and not taken (0: no limit), first waits until half of them
    // are, so that a walk does not run far ahead. False once stopped.
    bool Push(std::string path, ListedFile listed = {}, std::size_t maxQueued = 0, std::string sortKey = {});
    // Appends count paths at once, path(i) and listed(i) giving the i-th:
    // one lock for them all. Does not wait for room.
    template <typename PathOf, typename ListedOf>
    void PushAll(std::size_t count, PathOf path, ListedOf listed)
    {
        // The paths are copied before the lock is taken: the readers wait
        // for it meanwhile.
        std::vector<Entry> added;
        added.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            added.push_back(Entry{State::Queued, listed(i), FileRead{std::string(path(i)), {}, {}, nullptr}});
        std::unique_lock lock(mutex_, std::defer_lock);
        LockSoon(lock);
        if (stopping_ || closed_ || count == 0)
            return;
        const bool wasEmpty = entries_.empty();
        const std::size_t firstNew = entries_.size();
        std::move(added.begin(), added.end(), std::back_inserter(entries_));
        NotifyPushed(lock, wasEmpty, firstNew);
    }
    // No more paths will come.
    void Close();
    // Reads not yet started are dropped, readers end after their current
    // read, Push returns at once and false, and takers get nothing. A thread
    // that pushes must be joined after Stop and before the object goes.
    void Stop();

    // The next path's read, once it is done; nothing once the paths are
    // closed and all taken. done: the buffer of a read the taker is done
    // with, if any; a later read goes into it, and no thread frees what
    // another allocated.
    std::optional<FileRead> TakeNext(std::unique_ptr<ReadBuffer> done = nullptr);

    // The read of `path` if it is among the next `lookAhead` paths queued:
    // the paths before it are dropped, and it waits for the read. Nothing
    // when it is not there (not pushed yet, or never): then every path queued
    // is dropped. Does not wait for a push.
    std::optional<FileRead> TakeIfAhead(const std::string& path, std::size_t lookAhead);

private:
    enum class State { Queued, Reading, Done };
    struct Entry {
        State state = State::Queued;
        ListedFile listed;
        FileRead read;
    };

    static void LockSoon(std::unique_lock<std::mutex>& lock);
    void StartReaders(std::size_t count);
    void NotifyPushed(std::unique_lock<std::mutex>& lock, bool wasEmpty, std::size_t firstNew);
    bool TakerMayHelp() const;
    void ReaderLoop();
    // How long a read took, and whether its thread slept in it (asked for
    // with countSleeps, and where the system counts them).
    struct ReadTime {
        std::chrono::steady_clock::duration took{};
        bool slept = true;
    };
    ReadTime ReadClaimed(std::unique_lock<std::mutex>& lock, std::size_t number, const std::string& path,
                         const ListedFile& listed, FileStartReader& reader, bool countSleeps = false);
    void WaitForFront(std::unique_lock<std::mutex>& lock);
    FileRead PopFront(std::unique_lock<std::mutex>& lock);

    const std::size_t threads_;
    const std::size_t window_;
    const std::size_t heldDirectories_;
    std::mutex mutex_;
    std::condition_variable work_;  // readers: a path to read, or stop
    std::condition_variable done_;  // the taker: a read done, a path pushed or closed
    std::condition_variable space_; // a pusher: room in the queue
    std::deque<Entry> entries_;     // from the next path to take
    std::size_t firstNumber_ = 0;   // how many paths were taken or dropped before entries_
    std::size_t nextToRead_ = 0;    // index into entries_ of the first queued path
    std::size_t idleReaders_ = 0;   // readers waiting for a path
    std::size_t waitingPushers_ = 0;
    std::size_t pushLimit_ = 0;     // the maxQueued a pusher waits under
    bool allReaders_ = false;       // every reader has started: the taker no longer reads ahead of the front
    int slowReadsInARow_ = 0;       // the taker's own last reads that were slow
    bool closed_ = false;
    bool stopping_ = false;
    std::vector<std::unique_ptr<ReadBuffer>> spareBuffers_; // handed back by the taker
    FileStartReader takerReader_; // for the reads the taker does itself
    std::vector<std::thread> readers_;
};
