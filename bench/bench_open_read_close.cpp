// The floor for any tool that reads AVI headers: list a directory, then open
// each *.avi file, read its first 12288 bytes and close it. Nothing else.

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

// Makes one pass over the directory with plain system calls and a single reused buffer, so its
// time holds little besides the listing and the file calls. The other bench programs run it as
// their baseline. A file that cannot be opened is left out of the count and the pass goes on.
int main(int argc, char** argv)
{
    const bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    if (argc != 2 || help) {
        std::fputs("usage: bench_open_read_close DIR\n"
                   "\n"
                   "Lists DIR, then opens each *.avi file, reads its first 12288 bytes and\n"
                   "closes it, one at a time: the floor for any tool that reads AVI headers.\n",
                   help ? stdout : stderr);
        return help ? 0 : 2;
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
        // The length test comes first so the pointer never starts before the name; "A.AVI" matches
        // too.
        if (length < 4 || strcasecmp(entry->d_name + length - 4, ".avi") != 0)
            continue;
        const int fd = open((dir + entry->d_name).c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        close(fd);
        ++files;
        // A failed read still counts as a file but adds no bytes.
        bytes += n > 0 ? static_cast<unsigned long>(n) : 0;
    }
    closedir(listing);
    std::printf("%lu files, %lu bytes\n", files, bytes);
    return 0;
}
