/*
 * Gives a caller a directory of its own and rewrites files inside it without truncating them
 * first. The directories made are remembered in one process-wide list, which an exit handler walks
 * to delete them. A directory, write or close that fails aborts the process, so a target does not
 * run on with a half-written file.
 */
#include "scratch_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

std::vector<std::string>& directories()
{
    static std::vector<std::string> made;
    return made;
}

void RemoveDirectories()
{
    for (const std::string& dir : directories()) {
        std::error_code error;
        std::filesystem::remove_all(dir, error);
    }
}

} // namespace

std::string MakeScratchDirectory()
{
    std::error_code error;
    std::filesystem::path parent = "/dev/shm";
    if (!std::filesystem::is_directory(parent, error) || access(parent.c_str(), W_OK) != 0)
        parent = std::filesystem::temp_directory_path(error);
    std::string pattern = (parent / "kinotell-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    // The list is empty only on the first call, so the handler is registered once. Calling
    // directories() first also constructs its static before the registration, so the handler runs
    // before that static is destroyed.
    if (directories().empty())
        std::atexit(RemoveDirectories);
    directories().push_back(pattern);
    return pattern;
}

void WriteScratchFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    // Rewritten in place rather than truncated first: no flush to wait for.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n <= 0)
            std::abort();
        done += static_cast<std::size_t>(n);
    }
    // Cuts off the tail of a longer earlier input: 10 bytes written over a 16-byte file leave 6
    // stale ones until this call.
    if (ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || close(fd) != 0)
        std::abort();
}
