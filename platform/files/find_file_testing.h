#pragma once
// For tests of the Linux listing: the call that reads a listing's next
// entry, replaced to make a listing fail part-way as a failing disk or
// share does.

#include <cstddef>

#include <dirent.h>

using ReadDirectoryFunction = dirent* (*)(DIR*);

// Returns the function it replaces; readdir is the one in use otherwise.
ReadDirectoryFunction SetReadDirectoryForTesting(ReadDirectoryFunction function);

// How many directories have been opened so far (to list or to enter), for
// tests that count a walk's openings.
std::size_t DirectoriesOpenedForTesting();
