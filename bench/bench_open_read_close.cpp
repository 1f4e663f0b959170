// The floor for any tool that reads AVI headers: list a directory, then open
// each *.avi file, read its first 12288 bytes and close it. Nothing else.

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_open_read_close DIR\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    DIR* listing = opendir(argv[1]);
    if (!listing) {
        std::perror(argv[1]);
        return 1;
    }
    static char buffer[12288];
    unsigned long files = 0, bytes = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::size_t length = std::strlen(entry->d_name);
        if (length < 4 || strcasecmp(entry->d_name + length - 4, ".avi") != 0)
            continue;
        const int fd = open((dir + entry->d_name).c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        close(fd);
        ++files;
        bytes += n > 0 ? static_cast<unsigned long>(n) : 0;
    }
    closedir(listing);
    std::printf("%lu files, %lu bytes\n", files, bytes);
    return 0;
}
