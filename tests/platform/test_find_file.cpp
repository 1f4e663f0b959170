/*
 * Checks a directory listing in the style of findfirst and findnext on a Linux file system, and
 * the making of absolute paths. A search starts with a pattern and an attribute mask, returns 0
 * for each entry found, and keeps its open listing in the caller's block until it ends, is closed,
 * is restarted or the block is destroyed. The fixture builds one directory of files, links,
 * directories and a fifo, and the tests compare names and attribute words against it. Some tests
 * change the current directory, which belongs to the whole process, and put it back afterwards.
 */
#include "find_file.h"
#include "paths.h"
#include "riff_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Listing = std::map<std::string, DWORD>; // name -> attribute word

// Collects a whole search into a map sorted by name, so the expected lists do not depend on the
// order in which the file system returns entries. It also checks that running to the end leaves no
// listing in the block.
Listing listAll(const std::string& pattern, int mask)
{
    Listing found;
    ffblk block;
    for (int done = findfirst(pattern.c_str(), &block, mask); done == 0; done = findnext(&block))
        found.emplace(block.ff_name, block.ff_attrib);
    EXPECT_EQ(block.ff_listing, nullptr) << "a listing that ended must be released";
    return found;
}

// The iterator's own descriptor is counted too, but equally in each call, so two counts can be
// compared.
std::size_t openDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// One directory with every kind of entry the listing has to tell apart.
class FindFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const riff::Bytes bytes = riff::typicalAvi();
        for (const char* name : {"a.avi", "B.AVI", "c.Avi", "notes.txt", "noext", ".hidden.avi", "ro.avi"})
            tmp.write(name, bytes);
        fs::permissions(dir() + "ro.avi", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::create_directory(dir() + "x.avi");
        fs::create_directory(dir() + "sub");
        fs::create_directory(dir() + "rodir");
        // Read and search permission without write: the directory test expects this to add no
        // attribute.
        fs::permissions(dir() + "rodir", fs::perms::owner_read | fs::perms::owner_exec);
        fs::create_directory_symlink(dir() + "sub", dir() + "linkdir.avi");
        fs::create_symlink(dir() + "a.avi", dir() + "linkfile.avi");
        // The target is never created; making a symbolic link does not require it to exist.
        fs::create_symlink(dir() + "missing", dir() + "dangling.avi");
        // A fatal failure in SetUp keeps the test body from running, so no test sees the directory
        // without its fifo.
        ASSERT_EQ(mkfifo((dir() + "fifo.avi").c_str(), 0644), 0);
        fs::create_symlink(dir() + "fifo.avi", dir() + "linkfifo.avi");
    }
    // Runs before the fixture's members are destroyed, so rodir is writable again by the time tmp
    // goes.
    void TearDown() override { fs::permissions(dir() + "rodir", fs::perms::owner_all); }

    std::string dir() const { return tmp.path().string() + "/"; }

    riff::TempDir tmp;
};

TEST_F(FindFileTest, fileMaskListsPlainFilesOfAnyCaseAndKeepsOutSpecialEntries)
{
    // Five other names fit the pattern but need a mask bit not given here: .hidden.avi is hidden,
    // x.avi and linkdir.avi are directories, fifo.avi and linkfifo.avi count as system entries. A
    // dangling link is listed like a link to a file.
    const Listing expected{
        {"B.AVI", FA_ARCH},
        {"a.avi", FA_ARCH},
        {"c.Avi", FA_ARCH},
        {"dangling.avi", FA_REPARSE | FA_ARCH},
        {"linkfile.avi", FA_REPARSE | FA_ARCH},
        {"ro.avi", FA_ARCH}, // no read-only attribute on Linux
    };
    EXPECT_EQ(listAll(dir() + "*.avi", FA_RDONLY | FA_ARCH), expected);
}

TEST_F(FindFileTest, directoryMaskAddsDirectoriesButNotHiddenFilesOrFifos)
{
    // The pattern *.* takes names without a dot as well, such as noext and sub. The entries "."
    // and ".." come back although they carry the hidden bit and the mask lacks it, while
    // .hidden.avi stays out.
    const Listing expected{
        {".", FA_HIDDEN | FA_DIREC},
        {"..", FA_HIDDEN | FA_DIREC},
        {"B.AVI", FA_ARCH},
        {"a.avi", FA_ARCH},
        {"c.Avi", FA_ARCH},
        {"dangling.avi", FA_REPARSE | FA_ARCH},
        {"linkdir.avi", FA_REPARSE | FA_DIREC},
        {"linkfile.avi", FA_REPARSE | FA_ARCH},
        {"noext", FA_ARCH},
        {"notes.txt", FA_ARCH},
        {"ro.avi", FA_ARCH},
        {"rodir", FA_DIREC}, // without write permission, still a plain directory
        {"sub", FA_DIREC},
        {"x.avi", FA_DIREC},
    };
    EXPECT_EQ(listAll(dir() + "*.*", FA_DIREC), expected);
}

TEST_F(FindFileTest, hiddenAndSystemMaskReturnsThoseEntries)
{
    const Listing found = listAll(dir() + "*.avi", FA_HIDDEN | FA_SYSTEM);
    // A missing name makes at() throw, which fails the test instead of comparing a default value.
    EXPECT_EQ(found.at(".hidden.avi"), static_cast<DWORD>(FA_HIDDEN | FA_ARCH));
    EXPECT_EQ(found.at("fifo.avi"), static_cast<DWORD>(FA_SYSTEM));
    EXPECT_EQ(found.at("linkfifo.avi"), static_cast<DWORD>(FA_REPARSE | FA_SYSTEM));
    EXPECT_EQ(found.count("x.avi"), 0u);
}

TEST_F(FindFileTest, patternsMatchWithoutRegardToCase)
{
    struct Case {
        const char* pattern;
        std::set<std::string> names;
    };
    // The mask still applies after the name matches: x.avi fits ?.avi but is a directory, and
    // fifo.avi fits *o*.* but is a system entry. noext has an o but no dot, so *o*.* passes it
    // over.
    const Case cases[] = {
        {"A.AVI", {"a.avi"}},
        {"?.avi", {"B.AVI", "a.avi", "c.Avi"}},
        {"*EXT", {"noext"}},
        {"*.TXT", {"notes.txt"}},
        {"*o*.*", {"notes.txt", "ro.avi"}}, // a star still needs the dot here
        {"nothing*", {}},
    };
    for (const Case& c : cases) {
        std::set<std::string> names;
        for (const auto& [name, attrib] : listAll(dir() + c.pattern, FA_RDONLY | FA_ARCH))
            names.insert(name);
        EXPECT_EQ(names, c.names) << c.pattern;
    }
}

TEST_F(FindFileTest, patternWithoutDirectoryListsTheCurrentDirectory)
{
    const fs::path before = fs::current_path();
    fs::current_path(tmp.path());
    const Listing found = listAll("*.txt", FA_ARCH);
    // Restored before the check, so a failed comparison cannot leave later tests in the wrong
    // directory.
    fs::current_path(before);
    EXPECT_EQ(found, (Listing{{"notes.txt", FA_ARCH}}));
}

TEST_F(FindFileTest, missingDirectoryOrNoMatchFailsWithoutListing)
{
    ffblk block;
    EXPECT_EQ(findfirst((dir() + "nowhere/*.avi").c_str(), &block, FA_ARCH), -1);
    EXPECT_EQ(block.ff_listing, nullptr);
    EXPECT_EQ(findfirst((dir() + "*.mkv").c_str(), &block, FA_ARCH), -1);
    EXPECT_EQ(block.ff_listing, nullptr);
    // A block whose search failed can still be passed on: findnext reports the end again and
    // findclose has nothing to release.
    EXPECT_EQ(findnext(&block), -1);
    findclose(&block);
}

TEST_F(FindFileTest, listingsLeftEarlyOrRestartedAreReleased)
{
    const std::size_t before = openDescriptors();
    // If a restart or the end of the block kept a descriptor open, 2000 rounds would make the
    // final count differ plainly from the first.
    for (int i = 0; i < 2000; ++i) {
        ffblk block;
        ASSERT_EQ(findfirst((dir() + "*.*").c_str(), &block, FA_DIREC), 0);
        ASSERT_EQ(findfirst((dir() + "*.*").c_str(), &block, FA_DIREC), 0); // drops the first listing
        ASSERT_NE(block.ff_listing, nullptr);
    } // the block goes with its listing still open
    ffblk closed;
    ASSERT_EQ(findfirst((dir() + "*.avi").c_str(), &closed, FA_ARCH), 0);
    findclose(&closed);
    // The second close finds no listing and must change nothing.
    findclose(&closed);
    EXPECT_EQ(closed.ff_listing, nullptr);
    EXPECT_EQ(openDescriptors(), before);
}

TEST(FindFileLimits, patternLongerThanThePathLimitFails)
{
    const std::string pattern = "/tmp/" + std::string(static_cast<std::size_t>(maxPath), 'a') + "/*.avi";
    ffblk block;
    EXPECT_EQ(findfirst(pattern.c_str(), &block, FA_ARCH), -1);
}

// A path named by the user, made absolute as the kernel resolves it: ".."
// after a link is the parent of its target; "." and doubled separators
// change nothing; the rest stays as given, links included.
TEST(AbsolutePath, dotDotIsResolvedByTheFileSystemAndTheRestKept)
{
    const riff::TempDir tmp;
    // Canonical, because the relative cases below start from the current directory, which the
    // system reports with links resolved.
    const std::string top = fs::canonical(tmp.path()).string();
    fs::create_directories(tmp.path() / "real" / "sub");
    fs::create_directories(tmp.path() / "args");
    fs::create_symlink(tmp.path() / "real" / "sub", tmp.path() / "args" / "link");
    // The link leads to real/sub, so link/.. is real; folding the text alone would give args/x.avi
    // for the first case. A path that ends in a directory step keeps a closing slash.
    const std::pair<std::string, std::string> cases[] = {
        {top + "/args/link/../x.avi", top + "/real/x.avi"},
        {top + "/args/link/..", top + "/real/"},
        {top + "/args/link/../", top + "/real/"},
        {top + "/args/./link//x.avi", top + "/args/link/x.avi"}, // the link kept as named
        {top + "/args/link/", top + "/args/link/"},
        {top + "/args/link/.", top + "/args/link/"},
        {top + "/missing/../x.avi", top + "/missing/../x.avi"}, // the system's error, for the path as given
        {"/..", "/"},
        {"/", "/"},
    };
    for (const auto& [given, absolute] : cases)
        EXPECT_EQ(AbsolutePath(given), absolute) << given;

    const fs::path previous = fs::current_path();
    fs::current_path(top + "/args");
    EXPECT_EQ(AbsolutePath("link/../x.avi"), top + "/real/x.avi");
    EXPECT_EQ(AbsolutePath("x.avi"), top + "/args/x.avi");
    fs::current_path(previous);
}

} // namespace
