#pragma once
// Whether the files the dynamic loader will map for a library lie whole on
// disk. The loader maps each loadable segment of a shared object without
// looking at the file's size: a library cut short (a disk full during an
// upgrade, a broken copy) kills the program with SIGBUS once a page past its
// end is touched, with no message. So before the codec module is loaded,
// the module and every library it needs, as the loader would find them,
// are checked here; one cut short is a load error with its reason.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What a shared object's bytes say about itself.
struct ElfFileFacts {
    bool elf64 = false;                // an ELF file of 64 bits, little-endian: the others are the loader's to refuse
    std::uint64_t bytesNeeded = 0;     // the end of the farthest segment, program or section header table
    std::vector<std::string> needed;   // DT_NEEDED, in order
    std::vector<std::string> searched; // DT_RUNPATH (or DT_RPATH) split at ':', $ORIGIN unexpanded
};

// Reads the facts from the bytes of a whole file (pure: a mapping of the
// file no longer than its size, or a buffer). Parts that lie past the end
// are not read; bytesNeeded still names how far they reach.
ElfFileFacts ReadElfFileFacts(std::span<const std::uint8_t> file);

// The paths the loader's cache (ld.so.cache, the "glibc-ld.so.cache1.1"
// format) lists for a soname: every entry, of any hardware capability or
// word size, in the cache's order. Nothing for bytes of another format.
std::vector<std::string> LoaderCachePaths(std::span<const std::uint8_t> cache, std::string_view soname);

// Checks the file at modulePath and, breadth first, every library it needs
// as the loader would search for it (the object's run path, the loader's
// cache at loaderCachePath, the system's directories; every candidate
// found, not only the first). Empty when all lie whole (or cannot be read:
// the loader then says why); else "PATH: the file is cut short (N bytes,
// M needed)".
std::string LibraryCutShort(const std::string& modulePath, const std::string& loaderCachePath = "/etc/ld.so.cache");
