#pragma once
// Files the fuzz targets write for the product's readers to read back. They
// live in a directory of their own, in memory (/dev/shm) where the system has
// one: a disk would flush a rewritten file on every input.

#include <cstdint>
#include <span>
#include <string>

// A new directory, removed with what it holds when the process exits.
// Aborts when none can be made.
std::string MakeScratchDirectory();

// Makes the file at path hold exactly these bytes; aborts on failure.
void WriteScratchFile(const std::string& path, std::span<const std::uint8_t> bytes);
