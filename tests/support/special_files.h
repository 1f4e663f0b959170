#pragma once
// Things other than regular files that a scan may meet, made in a test's
// directory, each with the error the file read gives for it: on Linux a
// FIFO, a directory and a device; on Windows a directory and a device.

#include <filesystem>
#include <string>
#include <vector>

struct SpecialFile {
    std::string path;
    int openError; // a FileReadError
};

std::vector<SpecialFile> MakeSpecialFiles(const std::filesystem::path& dir);
