/*
 * Runs the directory scan over real trees in a temporary directory and compares the paths handed
 * to its callback. The fixture gives each test a fresh directory, file() fills it with small AVIs,
 * and scan() collects the paths in the order they arrive. Listing order is up to the file system,
 * so tests either accept each valid order or sort first. FIFOs, symbolic links and /proc/self/fd
 * tie these tests to Linux.
 */
#include "directory_scan.h"
#include "find_file.h"
#include "riff_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> scan(const std::string& dir, bool recurse)
{
    std::vector<std::string> added;
    ScanDirectoryWith(dir, recurse, [&](const std::string& path) { added.push_back(path); });
    return added;
}

// The listing's own descriptor is counted too, but equally in each call, so two results can be
// compared.
std::size_t openDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

class DirectoryScanTest : public ::testing::Test {
protected:
    // Ends in a slash because the scan puts names straight after the directory text, and the
    // expected paths are built the same way.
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
    // s1 and s2 may be listed in either order, but a.avi must come first and s1/deep must directly
    // follow the files of s1.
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
    // Without the write right the directory can still be listed and entered, so r.avi must be
    // found.
    fs::permissions(dir() + "rodir", fs::perms::owner_read | fs::perms::owner_exec);
    fs::create_directory_symlink(dir(), dir() + "loop");     // would never end if followed
    fs::create_directory_symlink(dir() + "x.avi", dir() + "linked.avi");
    // A link to a plain file is added under the link's own name, unlike the two links to
    // directories above.
    fs::create_symlink(dir() + "Upper.AVI", dir() + "shortcut.avi");
    ASSERT_EQ(mkfifo((dir() + "pipe.avi").c_str(), 0644), 0);

    std::vector<std::string> added = scan(dir(), true);
    // TempDir restores rights only on its top directory, so r.avi could not be deleted if this one
    // stayed read-only.
    fs::permissions(dir() + "rodir", fs::perms::owner_all);
    std::sort(added.begin(), added.end());
    // Sorting goes by byte value, which puts the capital U before the small letters.
    const std::vector<std::string> expected{dir() + "Upper.AVI", dir() + "rodir/r.avi", dir() + "shortcut.avi",
                                            dir() + "x.avi/inside.avi"};
    EXPECT_EQ(added, expected);
}

TEST_F(DirectoryScanTest, emptyOrMissingDirectoryYieldsNothing)
{
    EXPECT_TRUE(scan(dir(), true).empty());
    EXPECT_TRUE(scan(dir() + "missing/", true).empty());
}

TEST_F(DirectoryScanTest, aThrowingCallbackLeavesNoListingOpen)
{
    file("a.avi");
    file("sub/b.avi");
    file("sub/c.avi");
    const std::size_t before = openDescriptors();
    EXPECT_THROW(ScanDirectoryWith(dir(), true,
                                   [](const std::string& path) {
                                       // Lets a.avi pass and throws one level down, at the first
                                       // of two files, so the scan is cut off inside a nested
                                       // listing.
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
    // A 100-byte name below this directory makes a path of kMaxPath - 1 characters, the longest
    // that fits.
    const std::size_t deepLength = static_cast<std::size_t>(kMaxPath) - 1 - room;
    std::string deep = dir();
    while (deep.size() < deepLength) {
        const std::size_t remaining = deepLength - deep.size();
        // Names stay at 250 bytes or fewer, as common file systems allow 255. With 252 left, a
        // level of 250 and its slash would leave 1, so it becomes 249, and the next round adds one
        // letter and a slash.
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
    // The file's full path would have kMaxPath + 3 characters, too long to open, so it is made by
    // its bare name from inside the directory.
    fs::current_path(deep);
    const std::string tooLong = std::string(room, 'f') + ".avi";
    std::ofstream(tooLong).put('x');
    ASSERT_TRUE(fs::exists(tooLong));

    std::vector<std::string> added = scan(dir(), true);
    fs::remove(tooLong); // remove_all cannot reach it by its full path
    fs::current_path(before);

    std::sort(added.begin(), added.end());
    // Neither the 104-byte file name nor the directory of m's may add a path or stop the scan from
    // finding the two files that fit.
    EXPECT_EQ(added, (std::vector<std::string>{deep + "d/e.avi", deep + "short.avi"}));
}

} // namespace
