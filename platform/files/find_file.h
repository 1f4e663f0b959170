#pragma once
// Directory listing by wildcard pattern and attribute mask, as the C run
// time offers it over the system's find-first/find-next:
//
//     ffblk block;
//     for (int done = findfirst("/some/dir/*.avi", &block, FA_RDONLY | FA_ARCH);
//          done == 0; done = findnext(&block))
//         use(block.ff_name, block.ff_attrib);
//
// A listing is released when findnext reports that nothing is left, by
// findclose, and at the latest when the block is destroyed, so a caller that
// stops early (or is left by an exception) leaks nothing.
//
// The pattern is a directory text followed by a name pattern: everything up
// to and including the last '/' names the directory ("" lists the current
// one), the rest is matched against each entry name without regard to ASCII
// case. '*' matches any run of bytes, '?' any one byte; "*.*" matches every
// name, with or without a dot. Names are the bytes the file system gives.
//
// Attribute word of an entry. The kind comes from the directory listing
// itself where the file system gives it there, so most entries cost no
// stat; an entry of unknown kind is looked at with lstat (links are never
// followed to decide whether an entry is a directory):
//   FA_RDONLY  0x01   never set: Linux has no read-only attribute, and the
//                     permission bits are not one (on the platform the scan
//                     comes from, a folder's read-only attribute keeps no one
//                     out either, and a read-only file is read like any other)
//   FA_HIDDEN  0x02   the name begins with '.' ("." and ".." included)
//   FA_SYSTEM  0x04   a FIFO, socket, character or block device: never to be
//                     opened by a scan
//   FA_DIREC   0x10   a directory
//   FA_ARCH    0x20   a regular file
//   FA_REPARSE 0x400  a symbolic link. The link's other bits describe what it
//                     points to (stat of the target, which opens nothing):
//                     FA_DIREC for a directory, FA_ARCH for a regular file,
//                     FA_SYSTEM for a FIFO, socket or device, FA_ARCH for a
//                     dangling link.
//
// Return rule: an entry that has FA_HIDDEN, FA_SYSTEM or FA_DIREC is returned
// only when the mask holds at least one of those that it has; every other
// matching entry is returned whatever the mask. Entries come in the order the
// file system lists them. An entry whose name does not fit ff_name, or whose
// full path (directory text + name) would not fit in maxPath with its
// terminating zero, is skipped.
//
// A walk that must not follow links and must hold few descriptors however
// deep it goes lists an open directory instead of a path:
//
//     FindDirectory* top = OpenFindDirectory("/some/dir/", &error);
//     for (int done = findfirstin(top, 10, "*.*", &block, FA_DIREC); ...)
//         if (block.ff_attrib == FA_DIREC)
//             remember(block.ff_name, block.ff_identity);
//     FindDirectory* sub = EnterFindDirectory(top, name, identity, &error);

#include "file_read.h"
#include "windows_types.h"

#include <cstdint>
#include <string_view>

inline constexpr int FA_RDONLY = 0x01;
inline constexpr int FA_HIDDEN = 0x02;
inline constexpr int FA_SYSTEM = 0x04;
inline constexpr int FA_DIREC = 0x10;
inline constexpr int FA_ARCH = 0x20;
inline constexpr int FA_REPARSE = 0x400;

// The longest full path, its terminating zero included, that a listing
// yields or a scan builds: PATH_MAX on Linux; on Windows what the platform's
// extended paths hold (32,767 characters, up to 3 bytes each in UTF-8), so
// that no entry the platform lists is left out there.
extern const int maxPath;

// The longest entry name, its terminating zero included: on Windows 255
// UTF-16 units (NTFS), up to 3 bytes each in UTF-8; Linux names are at most
// 255 bytes. Every name the platform lists fits.
inline constexpr std::size_t maxNameBytes = 3 * 255 + 1;

struct FindListing;   // the open listing, private to the backend
struct FindDirectory; // an open directory, private to the backend

// Which file an entry is, as far as its listing tells: on Linux the inode
// number (device 0 when the listing does not say it).
using FindIdentity = FileIdentity;

struct ffblk {
    ffblk() = default;
    ~ffblk();
    ffblk(const ffblk&) = delete;
    ffblk& operator=(const ffblk&) = delete;

    DWORD ff_attrib = 0;
    char ff_name[maxNameBytes] = {};
    FindIdentity ff_identity;
    // Why the last findfirst or findnext that returned -1 did: 0 when the
    // listing simply ended, else a FileReadError (the directory could not be
    // opened, or its listing failed part-way).
    int ff_error = 0;
    FindListing* ff_listing = nullptr;
};

// The return rule above, which every backend applies to an entry's word.
inline bool PassesAttributeMask(DWORD attributes, int mask)
{
    const DWORD special = attributes & static_cast<DWORD>(FA_HIDDEN | FA_SYSTEM | FA_DIREC);
    return special == 0 || (special & static_cast<DWORD>(mask)) != 0;
}

// Whether a name matches a name pattern as the listings match it: '*' any
// run of bytes, '?' any one byte, ASCII case folded; "*.*" matches every
// name. Only the name itself counts (on Windows, not its short 8.3 name).
bool MatchesNamePattern(std::string_view pattern, std::string_view name);

// Whether a walk enters a subdirectory listed with this attribute word: a
// directory that is neither a link or junction (reparse point), nor hidden
// or system. The other attributes (read-only, archive, compressed, not
// content indexed, encrypted...) say nothing about whether its contents may
// be read: on Windows a folder's read-only attribute protects nothing, and
// the shell sets it on customised folders.
inline bool IsWalkedDirectory(DWORD attributes)
{
    return (attributes & static_cast<DWORD>(FA_DIREC | FA_HIDDEN | FA_SYSTEM | FA_REPARSE))
        == static_cast<DWORD>(FA_DIREC);
}

// Starts a listing and yields its first entry into block. Returns 0 when an
// entry was yielded, -1 when none matches or the directory cannot be listed
// (the block then holds no listing). A listing the block still held is
// released first.
int findfirst(const char* pattern, ffblk* block, int attrib);

// Yields the next entry. Returns 0, or -1 when nothing is left or the
// listing failed (ff_error tells which); the listing is then already
// released.
int findnext(ffblk* block);

// Releases the block's listing, if any. Safe to call more than once.
void findclose(ffblk* block);

// Errors of the calls below: the FileReadError values of file_read.h.

// Opens the directory that a directory text names (ending in '/', or "" for
// the current one), following links as a path does. nullptr on failure,
// with *error set. The directory must also be searchable, so that its
// entries can be opened: a directory that can be listed but not searched
// fails with fileReadAccessDenied.
FindDirectory* OpenFindDirectory(const char* dir, int* error);

// Opens the subdirectory name of parent without following a link, and only
// when it still is the entry identity describes (what a listing of parent
// gave, or the FindDirectoryIdentity of an earlier opening): fileReadChanged
// when it was replaced meanwhile. Searchability is not checked here: the
// entries of a subdirectory that cannot be searched fail one by one.
FindDirectory* EnterFindDirectory(FindDirectory* parent, const char* name, const FindIdentity& identity, int* error);

// Opens the directory that a directory text names, as OpenFindDirectory
// does, but only when it is the directory identity describes (one opened
// before): fileReadChanged when another one, or a link to one, is there now.
// Searchability is not checked.
FindDirectory* ReopenFindDirectory(const char* dir, const FindIdentity& identity, int* error);

// The device and inode of an open directory.
FindIdentity FindDirectoryIdentity(const FindDirectory* directory);

// Closes the directory; nullptr is allowed. The listing of a block that
// still lists it must have been released first.
void CloseFindDirectory(FindDirectory* directory);

// findfirst over an open directory: namePattern is a name pattern only (no
// '/'), and the full-path limit counts from dirTextLength, the length of the
// directory text that the caller builds its paths from. One listing at a
// time per directory: starting one restarts it.
int findfirstin(FindDirectory* directory, std::size_t dirTextLength, const char* namePattern, ffblk* block,
                int attrib);
