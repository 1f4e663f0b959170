#include "avi_reader.h"

#include "avi_header_parser.h"
#include "avi_info.h"
#include "message_box.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct WindowRead {
    bool opened;
    std::size_t n;
    std::uint64_t fileLength;
};

// One read from the start of the file, which is closed before returning.
// Only regular files are read: opening does not wait on a FIFO or device,
// and a FIFO, device or directory counts as a file that cannot be opened.
WindowRead ReadHeaderWindow(const char* path, std::uint8_t* window, std::size_t capacity)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {false, 0, 0};
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return {false, 0, 0};
    }
    ssize_t got;
    do
        got = read(fd, window, capacity);
    while (got < 0 && errno == EINTR);
    close(fd);
    return {true, got > 0 ? static_cast<std::size_t>(got) : 0, static_cast<std::uint64_t>(st.st_size)};
}

int Fail(int result)
{
    std::snprintf(lastErrorText, sizeof lastErrorText, "%s", AviHeaderReasonText(result));
    return result;
}

} // namespace

int ReadAviHeaders(const char* path)
{
    // The one window every file is read into: no allocation per file.
    static std::uint8_t window[aviHeaderWindowSize];

    const WindowRead file = ReadHeaderWindow(path, window, sizeof window);
    if (!file.opened)
        return Fail(aviErrorOnOpening);
    const std::span<const std::uint8_t> bytes(window, file.n);

    const AviSignatureCheck check = CheckAviSignatures(bytes, file.fileLength);
    if (check.incomplete)
        ShowMessage(std::string(path) + " is incomplete (too small)");
    if (check.result != aviHeadersOk)
        return Fail(check.result);

    const int result = ScanStreamHeaders(bytes, *currentInfo);
    return result == aviHeadersOk ? result : Fail(result);
}
