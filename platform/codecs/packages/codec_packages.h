#pragma once
// The packages that would add a codec the system does not have: on Linux,
// those of the distribution's package lists, not installed, whose decoders
// take the codec. The program names them; it never installs one. A system
// without such lists, or one whose libraries to read them are missing,
// names none, and nothing fails.

#include "windows_types.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CodecPackageFinder {
public:
    virtual ~CodecPackageFinder() = default;
    // The packages, by name, sorted, each once; empty when none would.
    virtual std::vector<std::string> PackagesForCompressor(FOURCC code) = 0;
    virtual std::vector<std::string> PackagesForFormatTag(WORD tag) = 0;
};

// Chooses the finder; returns the one it replaces. Null: none, nothing is
// named. The caller keeps ownership. Forgets the answers kept. Waits for a
// question being asked of the finder replaced.
CodecPackageFinder* SetCodecPackageFinder(CodecPackageFinder* finder);

// Whether a finder is set: without one nothing is named.
bool CodecPackageFinderSet();

// The finder set's answer, asked once per code while the finder stays set.
// The finder is asked one question at a time, from any thread; a question
// waits for the one being asked.
std::vector<std::string> PackagesAddingCompressor(FOURCC code);
std::vector<std::string> PackagesAddingFormatTag(DWORD tag);

// The same without asking the finder, nor waiting for a question being
// asked: nothing when the code was never asked (an empty list without a
// finder, as above).
std::optional<std::vector<std::string>> KeptPackagesAddingCompressor(FOURCC code);
std::optional<std::vector<std::string>> KeptPackagesAddingFormatTag(DWORD tag);

// The finder of the system the program runs on: on Linux one that loads its
// libraries at its first question; null on Windows, whose codecs come from
// no package list.
std::unique_ptr<CodecPackageFinder> MakeSystemPackageFinder();

// Sets a finder for the lifetime of the object and puts the previous one back.
class ScopedCodecPackageFinder {
public:
    explicit ScopedCodecPackageFinder(CodecPackageFinder* finder) : previous_(SetCodecPackageFinder(finder)) {}
    ~ScopedCodecPackageFinder() { SetCodecPackageFinder(previous_); }
    ScopedCodecPackageFinder(const ScopedCodecPackageFinder&) = delete;
    ScopedCodecPackageFinder& operator=(const ScopedCodecPackageFinder&) = delete;

private:
    CodecPackageFinder* previous_;
};
