#pragma once
// Walking a directory tree for AVI files, without Qt: the window and the
// command-line report both add files through this walk.

#include <functional>
#include <string>

// The directory of a chosen file: the path cut just after its last separator
// (paths.h), the separator kept ("/home/u/a.avi" gives "/home/u/", "/a.avi"
// gives "/"; on Windows "C:\v\a.avi" gives "C:\v\"). A path without one
// gives "", which the scan takes as the current directory.
std::string DirectoryOfPath(const std::string& path);

// Calls addFile with dir + name for every "*.avi" entry of dir (matched
// without regard to case; hidden entries, directories, links to directories,
// FIFOs, sockets and devices left out), each call returning before the next
// entry is fetched. Then, if recurse, enters every subdirectory whose
// attribute word is exactly FA_DIREC and whose name does not begin with '.'
// (so read-only directories, hidden ones and links are not entered) and
// scans it the same way: depth first, a directory's files before its
// subdirectories.
//
// dir is a directory text ending in the separator (or "" for the current
// directory); subdirectories are passed on as dir + name + the separator. A directory that cannot
// be listed yields nothing. An entry whose path would not fit in kMaxPath
// (PATH_MAX, terminating zero included) is skipped silently.
void ScanDirectoryWith(const std::string& dir, bool recurse,
                       const std::function<void(const std::string& path)>& addFile);
