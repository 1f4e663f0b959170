// kinotell-codec-cache FILE: writes the inventory of FFmpeg's decoders that
// the programs answer from in the place of loading FFmpeg (codec_inventory.h).
// The package's maintainer scripts run it when the package is installed and
// whenever libavcodec or libavformat changes; the programs never write it.

#include "codec_inventory.h"
#include "ffmpeg_codec_backend.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* usageText =
    "usage: kinotell-codec-cache FILE\n"
    "\n"
    "Writes to FILE what FFmpeg's libraries decode, with the identity of the\n"
    "libraries and of the codec module beside this program, through a temporary\n"
    "file beside FILE renamed over it. kinotell and kinotell-report answer from\n"
    "it in the place of loading FFmpeg while those files are the same. Run by\n"
    "the package's maintainer scripts.\n";

int Fail(const std::string& what, int error)
{
    std::fprintf(stderr, "kinotell-codec-cache: %s: %s\n", what.c_str(), std::strerror(error));
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usageText, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc != 2 || argv[1][0] == '\0') {
        std::fputs(usageText, stderr);
        return 2;
    }
    const std::string target = argv[1];

    CodecInventory inventory = FfmpegCodecInventory();
    // The module lies beside this program, in lib/kinotell/.
    char program[4096];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0)
        return Fail("/proc/self/exe", errno);
    const std::string self(program, static_cast<std::size_t>(length));
    const std::string modulePath = self.substr(0, self.rfind('/')) + "/libkinotell_ffmpeg.so";
    const std::optional<LibraryIdentity> module = IdentityOf(modulePath);
    if (!module)
        return Fail(modulePath, errno);
    inventory.madeFrom.push_back(*module);
    const std::optional<std::string> bytes = SerializeInventory(inventory);
    if (!bytes || inventory.madeFrom.size() < 3) {
        std::fputs("kinotell-codec-cache: FFmpeg's decoders cannot be written down\n", stderr);
        return 1;
    }

    const std::string temporary = target + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return Fail(temporary, errno);
    std::size_t written = 0;
    while (written < bytes->size()) {
        const ssize_t n = write(fd, bytes->data() + written, bytes->size() - written);
        if (n < 0) {
            const int error = errno;
            close(fd);
            unlink(temporary.c_str());
            return Fail(temporary, error);
        }
        written += static_cast<std::size_t>(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return Fail(temporary, error);
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return Fail(target, error);
    }
    return 0;
}
