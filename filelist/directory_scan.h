#pragma once
// Walking a directory tree for AVI files, without Qt: the window and the
// command-line report both add files through this walk.

#include "file_read.h"

#include <functional>
#include <string>

// The directory of a chosen file: the path cut just after its last separator
// (paths.h), the separator kept ("/home/u/a.avi" gives "/home/u/", "/a.avi"
// gives "/"; on Windows "C:\v\a.avi" gives "C:\v\"). A path without one
// gives "", which the scan takes as the current directory.
std::string DirectoryOfPath(const std::string& path);

// Called for a directory that the walk could not open, list or enter, with
// the reason as a FileReadError (file_read.h): the named directory, or a
// subdirectory that the rules below would have entered.
using ScanErrorHandler = std::function<void(const std::string& dir, int error)>;

// Calls addFile with dir + name for every "*.avi" entry of dir (matched
// without regard to case; hidden entries, directories, links to directories,
// FIFOs, sockets and devices left out), each call returning before the next
// entry is fetched. Then, if recurse, enters every subdirectory that
// IsWalkedDirectory (find_file.h) and whose name does not begin with '.'
// (so hidden and system directories and links are not entered; read-only
// and archive ones are) and scans it the same
// way: depth first, a directory's files before its subdirectories, each
// subdirectory finished before the next.
//
// Each subdirectory is opened relative to its parent, without following a
// link, and only when it still is the directory its parent's listing gave.
// The walk holds a bounded number of directories open however deep the tree
// goes, fewer when few descriptors are free: a level given up is opened
// again by its path when the walk climbs back to it, and used only when it
// still is the directory first entered. Running out of descriptors is not a
// directory's fault: the walk then gives back what it holds and tries again
// after a moment (for some seconds at most).
//
// dir is a directory text ending in the separator (paths.h), or "" for the
// current directory; subdirectories are passed on as dir + name + the
// separator. A directory that cannot be opened, listed or searched yields
// nothing, and onError (if given) is told; so it is when its listing fails
// part-way, after the entries listed before the failure. An entry whose path would not fit
// in maxPath (find_file.h, terminating zero included) is skipped silently.
//
// listed says what the entry's listing gave: a regular file, or something
// to look at before opening (a link to a file, or a kind the file system
// does not tell in its listings), and which directory it was listed in (a
// FileStartReader reads it there).
using ScanFileHandler = std::function<void(const std::string& path, const ListedFile& listed)>;
void ScanDirectoryWith(const std::string& dir, bool recurse, const ScanFileHandler& addFile,
                       const ScanErrorHandler& onError = {});

// The same walk, for a caller that takes the paths only.
void ScanDirectoryWith(const std::string& dir, bool recurse,
                       const std::function<void(const std::string& path)>& addFile,
                       const ScanErrorHandler& onError = {});
