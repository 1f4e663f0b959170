// A read-only passthrough file system that waits a fixed time on every open
// and every read, as a network share does: the benchmarks' stand-in for a
// share with a round trip per request.
//
//     latency_fs SOURCE MOUNTPOINT LATENCY_US [--max-background=N] [fuse options...]
//
// Runs in the foreground with up to 256 threads, so that parallel readers
// each wait their own round trip, until unmounted (fusermount3 -u). The
// kernel sends the reads of the page cache FUSE's way, at most 12 at a time,
// unless --max-background says otherwise.

#define FUSE_USE_VERSION 314
#include <fuse3/fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string sourceDir;
std::chrono::microseconds latency{0};
unsigned maxBackground = 0; // 0: the kernel's own

std::string Source(const char* path)
{
    return sourceDir + path;
}

void RoundTrip()
{
    std::this_thread::sleep_for(latency);
}

void* Init(fuse_conn_info* connection, fuse_config* config)
{
    config->use_ino = 1;
    if (maxBackground > 0) {
        connection->max_background = maxBackground;
        connection->congestion_threshold = maxBackground;
    }
    return nullptr;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info* /*fi*/)
{
    return lstat(Source(path).c_str(), st) == 0 ? 0 : -errno;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t /*offset*/, fuse_file_info* /*fi*/,
            fuse_readdir_flags /*flags*/)
{
    DIR* listing = opendir(Source(path).c_str());
    if (!listing)
        return -errno;
    while (const dirent* entry = readdir(listing)) {
        struct stat st {};
        st.st_ino = entry->d_ino;
        st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0)) != 0)
            break;
    }
    closedir(listing);
    return 0;
}

int Open(const char* path, fuse_file_info* fi)
{
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    RoundTrip();
    const int fd = open(Source(path).c_str(), fi->flags & ~(O_CREAT | O_TRUNC | O_APPEND));
    if (fd < 0)
        return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int Read(const char* /*path*/, char* buffer, size_t size, off_t offset, fuse_file_info* fi)
{
    RoundTrip();
    const ssize_t got = pread(static_cast<int>(fi->fh), buffer, size, offset);
    return got < 0 ? -errno : static_cast<int>(got);
}

int Release(const char* /*path*/, fuse_file_info* fi)
{
    close(static_cast<int>(fi->fh));
    return 0;
}

int StatFs(const char* path, struct statvfs* st)
{
    return statvfs(Source(path).c_str(), st) == 0 ? 0 : -errno;
}

} // namespace

int main(int argc, char** argv)
{
    const bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    if (argc < 4) {
        std::fputs("usage: latency_fs SOURCE MOUNTPOINT LATENCY_US [--max-background=N] [fuse options...]\n"
                   "\n"
                   "Mounts SOURCE at MOUNTPOINT read-only, waiting LATENCY_US microseconds on\n"
                   "every open and every read: a network-like share for bench_cold_and_network.\n"
                   "--max-background=N lets the kernel send N reads at a time (FUSE's own limit: 12).\n",
                   help ? stdout : stderr);
        return help ? 0 : 2;
    }
    char* real = realpath(argv[1], nullptr);
    if (!real) {
        std::perror(argv[1]);
        return 1;
    }
    sourceDir = real;
    std::free(real);
    latency = std::chrono::microseconds(std::strtol(argv[3], nullptr, 10));

    fuse_operations operations{};
    operations.init = Init;
    operations.getattr = GetAttr;
    operations.readdir = ReadDir;
    operations.open = Open;
    operations.read = Read;
    operations.release = Release;
    operations.statfs = StatFs;

    std::vector<char*> fuseArgs = {argv[0], const_cast<char*>("-o"), const_cast<char*>("ro,default_permissions")};
    for (int i = 4; i < argc; ++i) {
        if (std::strncmp(argv[i], "--max-background=", 17) == 0)
            maxBackground = static_cast<unsigned>(std::strtoul(argv[i] + 17, nullptr, 10));
        else
            fuseArgs.push_back(argv[i]);
    }
    fuse_args args = FUSE_ARGS_INIT(static_cast<int>(fuseArgs.size()), fuseArgs.data());
    fuse* fs = fuse_new(&args, &operations, sizeof operations, nullptr);
    if (!fs)
        return 1;
    int status = 1;
    if (fuse_mount(fs, argv[2]) == 0) {
        fuse_set_signal_handlers(fuse_get_session(fs));
        fuse_loop_config* loop = fuse_loop_cfg_create();
        fuse_loop_cfg_set_max_threads(loop, 256);
        fuse_loop_cfg_set_idle_threads(loop, 256);
        status = fuse_loop_mt(fs, loop) == 0 ? 0 : 1;
        fuse_loop_cfg_destroy(loop);
        fuse_remove_signal_handlers(fuse_get_session(fs));
        fuse_unmount(fs);
    }
    fuse_destroy(fs);
    fuse_opt_free_args(&args);
    return status;
}
