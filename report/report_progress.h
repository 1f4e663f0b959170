#pragma once
// A one-line progress display on standard error for long scans: files done
// and the directory at hand, redrawn at most a few times a second. It stays
// silent when standard error is not a terminal.

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string_view>

class ProgressLine {
public:
    // Shows progress only when stream is a terminal.
    explicit ProgressLine(std::FILE* stream);
    ~ProgressLine() { Clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // While the files are being listed (total 0) or analysed (done of total).
    void Update(std::size_t done, std::size_t total, std::string_view currentPath);
    // Removes the line, before other text goes to the same stream.
    void Clear();

private:
    std::FILE* stream_;
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point nextDraw_{};
};
