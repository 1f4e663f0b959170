#include "directory_scan.h"
#include "file_read.h"
#include "read_ahead.h"
#include "find_file.h"
#include "find_file_testing.h"
#include "riff_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <chrono>
#include <cstdio>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/wait.h>
#include <sys/resource.h>
#include <unistd.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> scan(const std::string& dir, bool recurse)
{
    std::vector<std::string> added;
    ScanDirectoryWith(dir, recurse, [&](const std::string& path) { added.push_back(path); });
    return added;
}

std::size_t openDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Lowers the soft limit of open descriptors for as long as it lives.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = limit;
        applied_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;
    bool applied() const { return applied_; }

private:
    rlimit saved_{};
    bool applied_ = false;
};

// The scan's order, whatever order the file system lists entries in: every
// directory's files come before anything below it, and everything below one
// subdirectory comes before anything below the next.
void expectDepthFirstOrder(const std::vector<std::string>& added)
{
    std::vector<std::string> dirs;
    for (const std::string& path : added)
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            dirs.push_back(path.substr(0, slash + 1));
    std::sort(dirs.begin(), dirs.end());
    dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
    for (const std::string& dir : dirs) {
        std::size_t first = added.size(), last = 0, firstBelow = added.size();
        std::optional<std::size_t> lastOwnFile;
        for (std::size_t i = 0; i < added.size(); ++i) {
            if (!added[i].starts_with(dir))
                continue;
            first = std::min(first, i);
            last = i;
            if (added[i].find('/', dir.size()) == std::string::npos)
                lastOwnFile = i;
            else
                firstBelow = std::min(firstBelow, i);
        }
        for (std::size_t i = first; i <= last; ++i)
            EXPECT_TRUE(added[i].starts_with(dir)) << dir << " is not scanned in one run: " << added[i];
        if (lastOwnFile && firstBelow < added.size()) {
            EXPECT_LT(*lastOwnFile, firstBelow) << dir << ": its own files must come first";
        }
    }
}

class DirectoryScanTest : public ::testing::Test {
protected:
    std::string dir() const { return tmp.path().string() + "/"; }
    void file(const std::string& relativePath) const { tmp.write(relativePath, riff::typicalAvi()); }

    riff::TempDir tmp;
};

TEST(DirectoryOfPath, cutsAfterTheLastSlash)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/films/a.avi", "/home/u/films/"},
        {"/a.avi", "/"},
        {"films/a.avi", "films/"},
        {"a.avi", ""},
        {"/home/u/", "/home/u/"},
        {"", ""},
    };
    for (const auto& [path, directory] : cases)
        EXPECT_EQ(DirectoryOfPath(path), directory) << path;
}

TEST_F(DirectoryScanTest, filesComeBeforeSubdirectoriesAndEachSubtreeIsFinishedFirst)
{
    file("a.avi");
    file("b.txt");
    file("s1/c.avi");
    file("s1/deep/d.avi");
    file("s2/e.avi");

    const std::vector<std::string> added = scan(dir(), true);
    const std::vector<std::string> s1First{dir() + "a.avi", dir() + "s1/c.avi", dir() + "s1/deep/d.avi",
                                           dir() + "s2/e.avi"};
    const std::vector<std::string> s2First{dir() + "a.avi", dir() + "s2/e.avi", dir() + "s1/c.avi",
                                           dir() + "s1/deep/d.avi"};
    EXPECT_TRUE(added == s1First || added == s2First) << ::testing::PrintToString(added);

    EXPECT_EQ(scan(dir(), false), std::vector<std::string>{dir() + "a.avi"});
}

TEST_F(DirectoryScanTest, recursionEntersPlainAndReadOnlyDirectoriesAndAddsOnlyPlainFiles)
{
    file("Upper.AVI");
    file(".hidden.avi");
    file("movie.avi.txt");
    file("x.avi/inside.avi"); // a directory named like a film is entered, not added
    file(".hiddendir/h.avi");
    file("rodir/r.avi");
    fs::permissions(dir() + "rodir", fs::perms::owner_read | fs::perms::owner_exec);
    fs::create_directory_symlink(dir(), dir() + "loop");     // would never end if followed
    fs::create_directory_symlink(dir() + "x.avi", dir() + "linked.avi");
    fs::create_symlink(dir() + "Upper.AVI", dir() + "shortcut.avi");
    ASSERT_EQ(mkfifo((dir() + "pipe.avi").c_str(), 0644), 0);

    std::vector<std::string> added = scan(dir(), true);
    fs::permissions(dir() + "rodir", fs::perms::owner_all);
    std::sort(added.begin(), added.end());
    const std::vector<std::string> expected{dir() + "Upper.AVI", dir() + "rodir/r.avi", dir() + "shortcut.avi",
                                            dir() + "x.avi/inside.avi"};
    EXPECT_EQ(added, expected);
}

TEST_F(DirectoryScanTest, emptyOrMissingDirectoryYieldsNothing)
{
    EXPECT_TRUE(scan(dir(), true).empty());
    EXPECT_TRUE(scan(dir() + "missing/", true).empty());
}

TEST_F(DirectoryScanTest, aTreeDeeperThanTheDescriptorLimitIsScannedWholeInOrder)
{
    // Each level holds a file, a leaf directory with a file, and the next
    // level: climbing back up, every level must be entered again to reach
    // its leaf.
    constexpr int depth = 150;
    std::vector<std::string> expected;
    std::string level;
    for (int i = 0; i < depth; ++i) {
        for (const std::string& name : {level + "f.avi", level + "leaf/g.avi"}) {
            file(name);
            expected.push_back(dir() + name);
        }
        level += "d/";
    }

    std::vector<std::string> added;
    std::size_t mostOpen = 0;
    {
        DescriptorLimit limit(48);
        ASSERT_TRUE(limit.applied());
        ScanDirectoryWith(dir(), true, [&](const std::string& path) {
            added.push_back(path);
            mostOpen = std::max(mostOpen, openDescriptors());
        });
    }
    expectDepthFirstOrder(added);
    std::sort(added.begin(), added.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(added, expected);
    EXPECT_LE(mostOpen, 40u);
}

TEST_F(DirectoryScanTest, aDirectorySwappedForALinkAfterListingIsNotEntered)
{
    file("p/p.avi");
    file("q/q.avi");
    riff::TempDir elsewhere;
    elsewhere.write("outside.avi", riff::typicalAvi());

    std::vector<std::string> added;
    std::vector<std::pair<std::string, int>> errors;
    bool swapped = false;
    ScanDirectoryWith(
        dir(), true,
        [&](const std::string& path) {
            added.push_back(path);
            if (swapped)
                return;
            // The first subdirectory is being scanned; the other one was
            // listed as a directory and is now replaced by a link.
            const std::string other = path.ends_with("p.avi") ? "q" : "p";
            fs::rename(dir() + other, dir() + "moved");
            fs::create_directory_symlink(elsewhere.path(), dir() + other);
            swapped = true;
        },
        [&](const std::string& dir, int error) { errors.emplace_back(dir, error); });

    ASSERT_TRUE(swapped);
    ASSERT_EQ(added.size(), 1u) << ::testing::PrintToString(added);
    const std::string other = added[0].ends_with("p.avi") ? "q" : "p";
    EXPECT_EQ(errors, (std::vector<std::pair<std::string, int>>{{dir() + other + "/", fileReadChanged}}));
}

TEST_F(DirectoryScanTest, aDirectoryFlippingWithALinkIsNeverFollowed)
{
    file("q/inside.avi");
    riff::TempDir elsewhere;
    elsewhere.write("outside.avi", riff::typicalAvi());
    fs::create_directory_symlink(elsewhere.path(), dir() + "zlink");

    std::atomic<bool> stop{false};
    std::thread flipper([&] {
        while (!stop)
            renameat2(AT_FDCWD, (dir() + "q").c_str(), AT_FDCWD, (dir() + "zlink").c_str(), RENAME_EXCHANGE);
    });
    int followed = 0;
    for (int run = 0; run < 5000; ++run)
        ScanDirectoryWith(dir(), true, [&](const std::string& path) { followed += path.ends_with("outside.avi"); });
    stop = true;
    flipper.join();
    EXPECT_EQ(followed, 0);
}

TEST_F(DirectoryScanTest, directoriesThatCannotBeOpenedAreToldAndTheRestIsScanned)
{
    file("a.avi");
    file("sub/b.avi");
    std::vector<std::pair<std::string, int>> errors;
    const auto onError = [&](const std::string& dir, int error) { errors.emplace_back(dir, error); };

    ScanDirectoryWith(dir() + "missing/", true, [](const std::string&) {}, onError);
    ScanDirectoryWith(dir() + "a.avi/", true, [](const std::string&) {}, onError);
    EXPECT_EQ(errors, (std::vector<std::pair<std::string, int>>{{dir() + "missing/", fileReadNotFound},
                                                                {dir() + "a.avi/", fileReadNotDirectory}}));

    // Out of descriptors before the first subdirectory, while another
    // thread holds the last one for a moment: the walk waits for it, and
    // nothing is lost.
    errors.clear();
    std::vector<std::string> added;
    {
        const int held = open("/", O_RDONLY | O_CLOEXEC); // the lowest free
        ASSERT_GE(held, 0);
        // The thread starts and ends while the limit is not lowered: under
        // the sanitizers, starting or ending one is short of descriptors
        // itself.
        std::atomic<int> step{0}; // 1: limit lowered, 2: held closed, 3: limit back
        std::thread holder([held, &step] {
            while (step != 1)
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            close(held);
            step = 2;
            while (step != 3)
                std::this_thread::yield();
        });
        std::optional<DescriptorLimit> limit;
        limit.emplace(static_cast<rlim_t>(held) + 2); // one more: the named directory alone
        EXPECT_TRUE(limit->applied());
        step = 1;
        ScanDirectoryWith(dir(), true, [&](const std::string& path) { added.push_back(path); }, onError);
        while (step != 2)
            std::this_thread::yield();
        limit.reset();
        step = 3;
        holder.join();
    }
    EXPECT_EQ(added, (std::vector<std::string>{dir() + "a.avi", dir() + "sub/b.avi"}));
    EXPECT_EQ(errors, (std::vector<std::pair<std::string, int>>{}));
}

// The listing of the directory whose inode is failingInode fails with EIO
// once it has given failAfter entries named *.avi.
ino_t failingInode = 0;
int failAfter = 0;
dirent* ReadFailingPartWay(DIR* dir)
{
    struct stat st {};
    if (fstat(dirfd(dir), &st) != 0 || st.st_ino != failingInode)
        return readdir(dir);
    if (failAfter == 0) {
        errno = EIO;
        return nullptr;
    }
    dirent* entry = readdir(dir);
    if (entry != nullptr && std::string_view(entry->d_name).ends_with(".avi"))
        --failAfter;
    return entry;
}

TEST_F(DirectoryScanTest, aListingThatFailsPartWayIsToldAfterWhatItGave)
{
    file("a.avi");
    file("sub/b.avi");
    file("sub/c.avi");
    file("sub/deeper/d.avi");
    file("z/e.avi");
    struct stat st {};
    ASSERT_EQ(stat((dir() + "sub").c_str(), &st), 0);
    failingInode = st.st_ino;
    failAfter = 1;
    const ReadDirectoryFunction previous = SetReadDirectoryForTesting(ReadFailingPartWay);

    std::vector<std::string> added;
    std::vector<std::pair<std::string, int>> errors;
    ScanDirectoryWith(dir(), true, [&](const std::string& path) { added.push_back(path); },
                      [&](const std::string& dir, int error) { errors.emplace_back(dir, error); });
    SetReadDirectoryForTesting(previous);

    // One of sub's files, then the failure; sub's subdirectories are not
    // reached, the rest of the tree is.
    std::sort(added.begin(), added.end());
    ASSERT_EQ(added.size(), 3u) << ::testing::PrintToString(added);
    EXPECT_EQ(added[0], dir() + "a.avi");
    EXPECT_TRUE(added[1] == dir() + "sub/b.avi" || added[1] == dir() + "sub/c.avi") << added[1];
    EXPECT_EQ(added[2], dir() + "z/e.avi");
    EXPECT_EQ(errors, (std::vector<std::pair<std::string, int>>{{dir() + "sub/", fileReadIoError}}));

    // The same through findfirst and findnext: the block tells the failure
    // from the end.
    failAfter = 0;
    SetReadDirectoryForTesting(ReadFailingPartWay);
    ffblk block;
    EXPECT_EQ(findfirst((dir() + "sub/*.*").c_str(), &block, FA_DIREC), -1);
    EXPECT_EQ(block.ff_error, fileReadIoError);
    SetReadDirectoryForTesting(previous);
    int done = findfirst((dir() + "sub/*.*").c_str(), &block, FA_DIREC);
    while (done == 0)
        done = findnext(&block);
    EXPECT_EQ(block.ff_error, fileReadOk);
}

TEST_F(DirectoryScanTest, eachDirectoryIsOpenedAboutOnceHoweverDeepTheTree)
{
    // A deep chain with a branch deeper than the directories held open at
    // every level: climbing back from each branch, the chain's levels have
    // been given up.
    constexpr int depth = 120;
    constexpr int branch = 20;
    std::string level;
    std::size_t directories = 1;
    for (int i = 0; i < depth; ++i) {
        std::string side = level + "a";
        for (int j = 0; j < branch; ++j)
            side += "/s";
        file(side + "/x.avi");
        level += "c/";
        directories += branch + 1;
    }
    file(level + "end.avi");
    ++directories;

    const std::size_t before = DirectoriesOpenedForTesting();
    EXPECT_EQ(scan(dir(), true).size(), static_cast<std::size_t>(depth) + 1);
    const std::size_t opened = DirectoriesOpenedForTesting() - before;
    EXPECT_GE(opened, directories);
    EXPECT_LE(opened, 2 * directories);
}

// A directory swapped for a link to another after the walk listed it: its
// files are not read through the link, neither a file listed as regular nor
// a link to a file.
TEST_F(DirectoryScanTest, aReaderNeverReadsThroughALinkSwappedInForAListedDirectory)
{
    riff::TempDir other;
    tmp.write("race/zzz/x.avi", riff::typicalAvi("XVID"));
    fs::create_symlink("x.avi", tmp.path() / "race/zzz/l.avi");
    other.write("x.avi", riff::typicalAvi("DIVX"));
    other.write("l.avi", riff::typicalAvi("DIVX"));
    std::vector<std::pair<std::string, ListedFile>> listed;
    ScanDirectoryWith(dir() + "race/", true,
                      [&](const std::string& path, const ListedFile& as) { listed.emplace_back(path, as); });
    ASSERT_EQ(listed.size(), 2u);

    fs::rename(tmp.path() / "race/zzz", tmp.path() / "race/moved");
    fs::create_directory_symlink(other.path(), tmp.path() / "race/zzz");
    FileStartReader reader;
    std::uint8_t buffer[readAheadBytes];
    for (const auto& [path, as] : listed) {
        EXPECT_EQ(reader.Read(path, as, buffer, sizeof buffer).error, fileReadChanged) << path;
        ReadAhead ahead(2, 4, ReadAhead::Readers::AtOnce);
        ahead.Push(path, as);
        ahead.Close();
        const std::optional<FileRead> read = ahead.TakeNext();
        ASSERT_TRUE(read);
        EXPECT_EQ(read->file.error, fileReadChanged) << path;
    }
    // Put back, the directory is read again.
    fs::remove(tmp.path() / "race/zzz");
    fs::rename(tmp.path() / "race/moved", tmp.path() / "race/zzz");
    for (const auto& [path, as] : listed)
        EXPECT_EQ(reader.Read(path, as, buffer, sizeof buffer).error, fileReadOk) << path;
}

// Runs body in a child process whose limit of open files is limit, soft
// and hard (as `ulimit -n` sets them), and gives its exit status.
template <typename Body>
int inChildWithOpenFiles(rlim_t limit, const Body& body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit lowered{limit, limit};
        if (setrlimit(RLIMIT_NOFILE, &lowered) != 0)
            _exit(125);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(DirectoryScanTest, readersAtALowLimitOfOpenFilesWaitForDescriptorsAndLoseNoFile)
{
    // 16 readers over 40 directories want some 80 descriptors.
    std::vector<std::string> paths;
    for (int d = 0; d < 40; ++d)
        for (int f = 0; f < 10; ++f)
            paths.push_back(tmp.write("d" + std::to_string(d) + "/f" + std::to_string(f) + ".avi", riff::typicalAvi())
                                .string());
    std::vector<std::pair<std::string, ListedFile>> listed;
    ScanDirectoryWith(dir(), true,
                      [&](const std::string& path, const ListedFile& as) { listed.emplace_back(path, as); });
    ASSERT_EQ(listed.size(), paths.size());

    const int failed = inChildWithOpenFiles(24, [&] {
        ReadAhead ahead(16, 64, ReadAhead::Readers::AtOnce);
        for (const auto& [path, as] : listed)
            ahead.Push(path, as);
        ahead.Close();
        int failures = 0;
        while (const std::optional<FileRead> read = ahead.TakeNext())
            if (read->file.error != fileReadOk) {
                std::fprintf(stderr, "%s: %s\n", read->path.c_str(), FileReadErrorText(read->file.error));
                ++failures;
            }
        return std::min(failures, 100);
    });
    EXPECT_EQ(failed, 0);

    // A deep tree walked while the readers hold descriptors too.
    std::string level = "deep/";
    for (int i = 0; i < 60; ++i) {
        file(level + "f.avi");
        level += "d/";
    }
    const int walked = inChildWithOpenFiles(12, [&] {
        std::size_t added = 0;
        int errors = 0;
        ScanDirectoryWith(dir() + "deep/", true, [&](const std::string&) { ++added; },
                          [&](const std::string&, int) { ++errors; });
        return added == 60 && errors == 0 ? 0 : 1;
    });
    EXPECT_EQ(walked, 0);
}

TEST_F(DirectoryScanTest, aThrowingCallbackLeavesNoListingOpen)
{
    file("a.avi");
    file("sub/b.avi");
    file("sub/c.avi");
    const std::size_t before = openDescriptors();
    EXPECT_THROW(ScanDirectoryWith(dir(), true,
                                   [](const std::string& path) {
                                       if (path.find("/sub/") != std::string::npos)
                                           throw std::runtime_error("stop");
                                   }),
                 std::runtime_error);
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(DirectoryScanTest, pathsBeyondThePathLimitAreSkipped)
{
    // Nest directories until a name of 100 bytes just fits below the deepest,
    // then put entries on both sides of the limit.
    const std::size_t room = 100; // the longest name that fits there
    const std::size_t deepLength = static_cast<std::size_t>(maxPath) - 1 - room;
    std::string deep = dir();
    while (deep.size() < deepLength) {
        const std::size_t remaining = deepLength - deep.size();
        std::size_t level = std::min<std::size_t>(250, remaining - 1);
        if (remaining - level - 1 == 1)
            --level; // never leave room for a "/" alone
        deep += std::string(level, 'n') + "/";
    }
    ASSERT_EQ(deep.size(), deepLength);
    fs::create_directories(deep);
    file(deep.substr(dir().size()) + "short.avi");
    file(deep.substr(dir().size()) + "d/e.avi");
    fs::create_directory(deep + std::string(room, 'm')); // fits, but its directory text would not

    const fs::path before = fs::current_path();
    fs::current_path(deep);
    const std::string tooLong = std::string(room, 'f') + ".avi";
    std::ofstream(tooLong).put('x');
    ASSERT_TRUE(fs::exists(tooLong));

    std::vector<std::string> added = scan(dir(), true);
    fs::remove(tooLong); // remove_all cannot reach it by its full path
    fs::current_path(before);

    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, (std::vector<std::string>{deep + "d/e.avi", deep + "short.avi"}));
}

} // namespace
