#pragma once
// How paths are written on the system the program runs on.

#include <string>
#include <string_view>

// The separator a directory text ends in, and that the program puts between
// a directory and a name: '/' on Linux, '\' on Windows.
extern const char pathSeparator;

// Whether c separates the parts of a path: '/' on Linux; '\' and '/' on Windows.
bool IsPathSeparator(char c);

// The directory text with the separator at its end, added when it lacks one.
std::string WithTrailingSeparator(std::string_view directory);

// Whether the path names a directory (links followed). 8-bit texts are
// taken as the system takes them (UTF-8 on both systems).
bool IsDirectoryPath(const char* path);

// A path given by the user made absolute against the current directory, as
// the system resolves it. On Linux, where the kernel takes ".." as the
// parent of what the path led to so far (of a link's target, not of the
// link), the part up to the last ".." is resolved by the file system and the
// rest kept as given, "." and doubled separators left out; a part that
// cannot be resolved leaves the path as given. On Windows, whose full-path
// function drops ".." with the name before it, the same is done as text.
std::string AbsolutePath(const std::string& path);
