/*
 * Checks a queue that reads files while a consumer takes the results in the order their paths were
 * pushed. One side pushes paths and closes the queue, the other takes until an empty optional
 * marks the end; a test doing both on one thread has to keep the queue from overfilling or running
 * dry. Three tests repeat their steps for three ways of starting readers, since the results must
 * not depend on that choice. The last test covers the per-thread sleep count alone.
 */
#include "read_ahead.h"
#include "riff_builder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Text(const FileRead& read)
{
    return std::string(read.bytes().begin(), read.bytes().end());
}

class ReadAheadTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& text) const
    {
        return tmp.write(name, riff::Bytes(text.begin(), text.end())).string();
    }

    riff::TempDir tmp;
};

TEST_F(ReadAheadTest, readsComeInTheOrderOfThePathsWithTheirBytesOrTheirError)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 50; ++i)
        paths.push_back(write("f" + std::to_string(i), "file " + std::to_string(i)));
    // Inserting at 7 shifts the later files by one: paths[8] is f7 with the text "file 7", hence
    // the i - 1 in the expected text below.
    paths.insert(paths.begin() + 7, (tmp.path() / "missing").string());
    paths.push_back(tmp.path().string()); // a directory

    // Readers from the start, the taker alone while its reads are quick, and
    // the taker sharing the reads with one reader.
    for (const auto start : {ReadAhead::Readers::AtOnce, ReadAhead::Readers::WhenReadsAreSlow,
                             ReadAhead::Readers::OneAtFirst}) {
        ReadAhead ahead(4, 8, start);
        // The pushes need a thread of their own: with a limit of 3 for 52 paths they wait for
        // takes, which happen on the test's thread.
        std::thread walk([&] {
            for (const std::string& path : paths)
                ahead.Push(path, {}, 3);
            ahead.Close();
        });
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const std::optional<FileRead> read = ahead.TakeNext();
            ASSERT_TRUE(read) << i;
            EXPECT_EQ(read->path, paths[i]);
            if (i == 7) {
                EXPECT_EQ(read->file.error, fileReadNotFound);
            } else if (i + 1 == paths.size()) {
                EXPECT_EQ(read->file.error, fileReadIsDirectory);
            } else {
                EXPECT_EQ(read->file.error, fileReadOk);
                EXPECT_EQ(Text(*read), "file " + std::to_string(i < 7 ? i : i - 1));
                EXPECT_EQ(read->file.fileLength, read->file.n);
            }
        }
        EXPECT_FALSE(ahead.TakeNext());
        walk.join();
    }
}

TEST_F(ReadAheadTest, pathsPushedTogetherAndBuffersHandedBackKeepEachReadItsOwnBytes)
{
    std::vector<std::string> paths;
    // Neighbours differ in length and letter, so bytes left over in a reused buffer would show:
    // file 16 is sixteen 'q', file 17 is empty and file 18 is a single 's'.
    for (int i = 0; i < 200; ++i)
        paths.push_back(write("f" + std::to_string(i), std::string(static_cast<std::size_t>(i % 17), static_cast<char>('a' + i % 26))));
    for (const auto start : {ReadAhead::Readers::AtOnce, ReadAhead::Readers::WhenReadsAreSlow,
                             ReadAhead::Readers::OneAtFirst}) {
        ReadAhead ahead(3, 8, start);
        std::size_t pushed = 0;
        std::unique_ptr<ReadBuffer> done;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            // Pushing and taking share one thread, so the queue is topped up early and holds at
            // most eight paths. At i = 0 eight go in; at i = 5 pushed is 8, less than 9, and five
            // more follow. From i = 197 on the batch is empty.
            if (pushed < i + 4) { // in batches, as the report pushes them
                const std::size_t count = std::min(paths.size(), i + 8) - pushed;
                ahead.PushAll(
                    count, [&](std::size_t k) { return paths[pushed + k]; },
                    [](std::size_t) { return ListedFile{ListedAs::RegularFile, {}}; });
                pushed += count;
            }
            // True in each round from i = 195 on, so Close must bear repeated calls.
            if (pushed == paths.size())
                ahead.Close();
            std::optional<FileRead> read = ahead.TakeNext(std::move(done));
            ASSERT_TRUE(read) << i;
            EXPECT_EQ(read->path, paths[i]);
            EXPECT_EQ(Text(*read), std::string(i % 17, static_cast<char>('a' + i % 26))) << i;
            // The buffer is given up only after its text was compared; on the first take done is
            // still null.
            done = std::move(read->buffer);
        }
        EXPECT_FALSE(ahead.TakeNext(std::move(done)));
    }
}

TEST_F(ReadAheadTest, takingAPathAheadDropsThoseBeforeItAndAnAbsentPathDropsTheQueue)
{
    const std::string a = write("a", "A"), b = write("b", "B"), c = write("c", "C"), d = write("d", "D");
    for (const auto start : {ReadAhead::Readers::AtOnce, ReadAhead::Readers::WhenReadsAreSlow,
                             ReadAhead::Readers::OneAtFirst}) {
        ReadAhead ahead(2, 4, start);
        for (const std::string& path : {a, b, c})
            ahead.Push(path);

        // c is third in the queue, while a look-ahead of 2 reaches only a and b.
        EXPECT_FALSE(ahead.TakeIfAhead(c, 2)) << "beyond the look-ahead: a, b and c dropped";
        ahead.Push(a);
        ahead.Push(c);
        ahead.Push(d);
        const std::optional<FileRead> readC = ahead.TakeIfAhead(c, 10);
        ASSERT_TRUE(readC);
        EXPECT_EQ(Text(*readC), "C");
        EXPECT_FALSE(ahead.TakeIfAhead(b, 10)) << "not among the paths";
        ahead.Push(b);
        ahead.Close();
        const std::optional<FileRead> next = ahead.TakeNext();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->path, b) << "d was dropped with the absent path";
        EXPECT_EQ(Text(*next), "B");
        EXPECT_FALSE(ahead.TakeNext());
    }
}

TEST_F(ReadAheadTest, stoppingWithReadsNotTakenAndAWalkWaitingForRoomEndsCleanly)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i)
        paths.push_back(write("f" + std::to_string(i), "x"));
    ReadAhead ahead(3, 6, ReadAhead::Readers::AtOnce);
    std::atomic<int> pushed = 0;
    std::thread walk([&] {
        for (const std::string& path : paths)
            pushed += ahead.Push(path, {}, 5) ? 1 : 0; // five, then waits for half of them to be taken
    });
    while (pushed < 5)
        std::this_thread::yield();
    ASSERT_TRUE(ahead.TakeNext());
    // Gives the walk time to push more than it should; otherwise the upper bound below could hold
    // merely because it had not run yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Stop has to come before join: the walk waits for room that no further take will make, and
    // its remaining pushes must return false for its loop to end.
    ahead.Stop();
    walk.join();
    EXPECT_GE(pushed, 5);
    EXPECT_LE(pushed, 6) << "one taken is not half: the walk waits until it is stopped";
    EXPECT_FALSE(ahead.TakeNext());
    EXPECT_FALSE(ahead.TakeIfAhead(paths[1], 10));
}

// The readers start only for reads in which the taker slept: the count is
// the calling thread's own, whatever the other threads (readers waiting for
// work, a walk) do meanwhile, and waiting for the processor is no sleep.
TEST(ThreadSleepCount, countsTheCallingThreadsOwnSleepsOnly)
{
    std::atomic<bool> done = false;
    std::thread sleeper([&] {
        while (!done)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    });
    const long before = ThreadSleepCount();
    if (before < 0) {
        // The skip returns from the test, and destroying a std::thread that is still joinable
        // would terminate the program.
        done = true;
        sleeper.join();
        GTEST_SKIP() << "this system counts no sleeps";
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    while (std::chrono::steady_clock::now() < until) {
    }
    // Read before the join, which may put this thread to sleep and raise its count.
    const long busy = ThreadSleepCount();
    done = true;
    sleeper.join();
    EXPECT_EQ(busy, before);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(ThreadSleepCount(), busy);
}

} // namespace
