// The header reader and what is not a regular file on Linux: FIFOs, devices
// and links, which are never opened and never block the reader.

#include "avi_reader_test.h"
#include "file_read.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace riff;

namespace {

// A FIFO without a writer makes a plain open for reading wait, so a reader that opened it would
// hang this test instead of failing an expectation. The cases share one return value and one text;
// only lastOpenError tells the causes apart.
TEST_F(AviReaderTest, somethingOtherThanARegularFileFailsAsNotOpenedWithoutBlocking)
{
    const std::string fifo = (dir.path() / "pipe.avi").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string directory = (dir.path() / "folder.avi").string();
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);

    const struct {
        std::string path;
        int openError;
    } cases[] = {
        {(dir.path() / "missing.avi").string(), fileReadNotFound},
        {(dir.path() / "missing" / "clip.avi").string(), fileReadNotFound},
        {fifo, fileReadIsFifo},
        {directory, fileReadIsDirectory},
        {"/dev/null", fileReadIsDevice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Planted before each call because every case ends in the same text: a call that wrote no
        // reason would otherwise pass on what the case before left.
        std::strcpy(lastErrorText, "previous reason");
        EXPECT_EQ(ReadAviHeaders(c.path.c_str()), -1);
        EXPECT_STREQ(lastErrorText, "Error on opening");
        EXPECT_EQ(lastOpenError, c.openError) << FileReadErrorText(lastOpenError);
        EXPECT_TRUE(IsZero(&record, sizeof record));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AviReaderTest, whatIsNotARegularFileIsNeverOpened)
{
    // Opening a FIFO or a device can block or have effects: the watch sees
    // every open of the FIFO, through the link too.
    const std::string fifo = (dir.path() / "pipe.avi").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = (dir.path() / "link.avi").string();
    ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
    // Without IN_NONBLOCK the read at the end would wait for an event that should never come. The
    // watch has to be in place before the first ReadAviHeaders call, since inotify reports only
    // what happens afterwards.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);

    for (const std::string& p : {fifo, link}) {
        EXPECT_EQ(ReadAviHeaders(p.c_str()), -1);
        EXPECT_EQ(lastOpenError, fileReadIsFifo);
    }
    // The buffer must have room for a whole event: a read into one that is too small also returns
    // -1 and would look like a pass.
    alignas(inotify_event) char events[4096];
    EXPECT_EQ(read(watch, events, sizeof events), -1) << "the FIFO was opened";
    close(watch);

    // A link to a regular file is read as the file.
    const std::string film = dir.write("film.avi", typicalAvi()).string();
    const std::string filmLink = (dir.path() / "film-link.avi").string();
    ASSERT_EQ(symlink(film.c_str(), filmLink.c_str()), 0);
    EXPECT_EQ(ReadAviHeaders(filmLink.c_str()), 0);
    EXPECT_EQ(lastOpenError, fileReadOk);
}

// Races the reader against a thread that keeps turning clip.avi from a link to a film into a link
// to a FIFO and back. Whenever a switch falls, the reader may succeed, report a FIFO or report a
// change, but must not open the FIFO.
TEST_F(AviReaderTest, aLinkSwitchedToAFifoWhileBeingOpenedNeverOpensIt)
{
    const std::string film = dir.write("film.avi", typicalAvi()).string();
    const std::string fifo = (dir.path() / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string clip = (dir.path() / "clip.avi").string();
    const std::string other = (dir.path() / "other").string();
    ASSERT_EQ(symlink(film.c_str(), clip.c_str()), 0);
    ASSERT_EQ(symlink(fifo.c_str(), other.c_str()), 0);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);

    std::atomic<bool> stop{false};
    std::thread switcher([&] {
        // RENAME_EXCHANGE swaps the two names in one step, so clip.avi exists at every moment and
        // "not found" is no acceptable result below.
        while (!stop)
            renameat2(AT_FDCWD, clip.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
    });
    // This local hides the read function, hence the ::read further down.
    int read = 0, changed = 0;
    for (int i = 0; i < 50000; ++i) {
        std::memset(&record, 0, sizeof record);
        const int result = ReadAviHeaders(clip.c_str());
        read += result == 0;
        changed += lastOpenError == fileReadChanged;
        ASSERT_TRUE(result == 0 || lastOpenError == fileReadIsFifo || lastOpenError == fileReadChanged)
            << result << " " << FileReadErrorText(lastOpenError);
    }
    stop = true;
    switcher.join();

    alignas(inotify_event) char events[4096];
    EXPECT_EQ(::read(watch, events, sizeof events), -1) << "the FIFO was opened";
    close(watch);
    // The counts go to the test report unchecked, because they depend on how the two threads
    // happen to interleave.
    RecordProperty("read", read);
    RecordProperty("changed", changed);
}

TEST_F(AviReaderTest, aPathListedAsARegularFileIsReadOnlyWhileItIsOne)
{
    // What the listing saw may have been replaced since: each stand-in is
    // either refused unread or, for a link, read the careful way.
    const std::string film = dir.write("film.avi", typicalAvi()).string();
    const std::string fifo = (dir.path() / "pipe.avi").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string directory = (dir.path() / "folder.avi").string();
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    const std::string link = (dir.path() / "link.avi").string();
    ASSERT_EQ(symlink(film.c_str(), link.c_str()), 0);
    const std::string linkToFifo = (dir.path() / "fifo-link.avi").string();
    ASSERT_EQ(symlink(fifo.c_str(), linkToFifo.c_str()), 0);

    // The same FIFO gives two errors. Reached directly it contradicts the listing and counts as
    // changed; reached through a link, it is examined like an unlisted path and named as a FIFO.
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {film, fileReadOk},
        {link, fileReadOk},
        {linkToFifo, fileReadIsFifo},
        {fifo, fileReadChanged},
        {directory, fileReadChanged},
        {(dir.path() / "gone.avi").string(), fileReadNotFound},
    };
    const std::size_t filmSize = typicalAvi().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Smaller than the film on purpose: n stops at these 64 bytes while fileLength still gives
        // the whole size. On an error both must be 0.
        std::uint8_t buffer[64];
        const FileStart file = ReadFileStart(c.path.c_str(), buffer, sizeof buffer, ListedAs::RegularFile);
        EXPECT_EQ(file.error, c.error) << FileReadErrorText(file.error);
        EXPECT_EQ(file.n, c.error == fileReadOk ? sizeof buffer : 0);
        EXPECT_EQ(file.fileLength, c.error == fileReadOk ? filmSize : 0);
    }
}

} // namespace
