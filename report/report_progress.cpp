/*
 * Redraws one status line in place on a terminal and wipes it on request. Update drops calls that
 * come before nextDraw_, so it can be called for each file; Clear acts only while a line is on
 * screen, so repeated calls write nothing. On a stream that is no terminal, neither writes.
 */
#include "report_progress.h"

#include "directory_scan.h"
#include "report_text.h"
#include "standard_output.h"

#include <unistd.h>

#include <string>

namespace {
constexpr auto redrawInterval = std::chrono::milliseconds(100);
constexpr std::size_t longestDirectoryShown = 50; // the whole line stays within 80 columns
}

ProgressLine::ProgressLine(std::FILE* stream) : stream_(stream), enabled_(isatty(fileno(stream)) == 1) {}

void ProgressLine::Update(std::size_t done, std::size_t total, std::string_view currentPath)
{
    if (!enabled_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now < nextDraw_)
        return;
    nextDraw_ = now + redrawInterval;

    std::string directory = TerminalSafe(DirectoryOfPath(std::string(currentPath)));
    if (directory.size() > longestDirectoryShown) {
        // The end of the path is kept: of 60 bytes the first 10 go, or a few more if the cut falls
        // inside a character.
        std::size_t cut = directory.size() - longestDirectoryShown;
        while (cut < directory.size() && (static_cast<unsigned char>(directory[cut]) & 0xC0) == 0x80)
            ++cut; // not inside a UTF-8 character
        directory = "..." + directory.substr(cut);
    }
    const std::string count = total == 0 ? "found " + std::to_string(done)
                                         : "analysed " + std::to_string(done) + "/" + std::to_string(total);
    // \r and "erase to end of line" redraw in place.
    PrintText(stream_, "\r%s, %s\033[K", count.c_str(), directory.c_str());
    std::fflush(stream_);
    shown_ = true;
}

void ProgressLine::Clear()
{
    if (!shown_)
        return;
    WriteText(stream_, "\r\033[K");
    std::fflush(stream_);
    shown_ = false;
}
