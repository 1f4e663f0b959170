// The directory listing of find_file.h on the platform's FindFirstFileW and
// FindNextFileW: the platform gives each entry its real attribute word; the
// mask is applied here. The platform matches the pattern against short 8.3
// names too ("*.avi" finds "z.avix" as Z6F3~1.AVI): an entry is kept only
// when its own name matches.

#include "find_file.h"

#include "file_read.h"
#include "file_read_error_win32.h"
#include "paths.h"
#include "windows_bridge.h"

#include <cstring>
#include <string>
#include <string_view>

// The platform lists by path: an open directory is its directory text.
// FindFirstFileW gives no file identity, so identities are all zero; a
// subdirectory is entered only while it is a directory and no reparse
// point, which keeps junctions and links out (the walk's rule does too).
struct FindDirectory {
    std::string dir; // ending in a separator, or "" for the current directory
};

struct FindListing {
    FindListing() = default;
    FindListing(const FindListing&) = delete;
    FindListing& operator=(const FindListing&) = delete;
    ~FindListing()
    {
        if (search != nullptr)
            win32::FindCloseSearch(search);
    }
    void* search = nullptr;
    std::size_t directoryLength = 0; // the pattern's directory text, up to its last separator
    std::string namePattern;
    int mask = 0;
};

const int maxPath = 3 * 32767 + 1;

namespace {

bool Fits(const FindListing& listing, const win32::FoundEntry& entry, const ffblk& block)
{
    const std::size_t nameLength = std::strlen(entry.name);
    return nameLength < sizeof block.ff_name && listing.directoryLength + nameLength < static_cast<std::size_t>(maxPath);
}

// Takes entry when it passes, else fetches until one does; false at the end.
bool YieldFrom(FindListing& listing, win32::FoundEntry& entry, bool haveEntry, ffblk& block)
{
    bool failed = false;
    for (; haveEntry; haveEntry = win32::FindNextEntryA(listing.search, entry, &failed)) {
        if (!PassesAttributeMask(entry.attributes, listing.mask) || !Fits(listing, entry, block)
            || !MatchesNamePattern(listing.namePattern, entry.name))
            continue;
        block.ff_attrib = entry.attributes;
        block.ff_identity = {};
        std::memcpy(block.ff_name, entry.name, std::strlen(entry.name) + 1);
        return true;
    }
    if (failed)
        block.ff_error = fileReadIoError; // a listing that fails part-way
    return false;
}

// Why the directory text names no directory that can be listed, or fileReadOk.
int DirectoryError(const std::string& dir)
{
    const win32::PathAttributes path = win32::PathAttributesA(dir.c_str());
    if (path.error != win32::PathError::none)
        return FileReadErrorOf(path.error);
    return (path.attributes & FA_DIREC) ? fileReadOk : fileReadNotDirectory;
}

// pattern is a directory text followed by namePattern.
int StartListing(const std::string& pattern, std::string_view namePattern, std::size_t directoryLength, ffblk* block,
                 int attrib)
{
    if (pattern.size() >= static_cast<std::size_t>(maxPath))
        return -1;
    win32::FoundEntry entry{};
    void* search = win32::FindFirstEntryA(pattern.c_str(), entry);
    if (search == nullptr)
        return -1;
    auto* listing = new FindListing;
    listing->search = search;
    listing->directoryLength = directoryLength;
    listing->namePattern = namePattern;
    listing->mask = attrib;
    block->ff_listing = listing;
    if (YieldFrom(*listing, entry, true, *block))
        return 0;
    findclose(block);
    return -1;
}

} // namespace

ffblk::~ffblk()
{
    findclose(this);
}

int findfirst(const char* pattern, ffblk* block, int attrib)
{
    findclose(block);
    block->ff_error = fileReadOk;
    const std::string_view text(pattern);
    const std::size_t separator = text.find_last_of("\\/:");
    const std::size_t nameStart = separator == std::string_view::npos ? 0 : separator + 1;
    return StartListing(pattern, text.substr(nameStart), nameStart, block, attrib);
}

int findfirstin(FindDirectory* directory, std::size_t dirTextLength, const char* namePattern, ffblk* block,
                int attrib)
{
    findclose(block);
    block->ff_error = fileReadOk;
    if (directory == nullptr)
        return -1;
    return StartListing(directory->dir + namePattern, namePattern, dirTextLength, block, attrib);
}

FindDirectory* OpenFindDirectory(const char* dir, int* error)
{
    const std::string text(dir);
    if (!text.empty()) {
        if (const int failure = DirectoryError(text); failure != fileReadOk) {
            *error = failure;
            return nullptr;
        }
    }
    return new FindDirectory{text};
}

FindDirectory* EnterFindDirectory(FindDirectory* parent, const char* name, const FindIdentity& /*identity*/, int* error)
{
    if (parent == nullptr) {
        *error = fileReadOther;
        return nullptr;
    }
    const std::string dir = parent->dir + name + pathSeparator;
    if (dir.size() >= static_cast<std::size_t>(maxPath)) {
        *error = fileReadNameTooLong;
        return nullptr;
    }
    if (const int failure = DirectoryError(dir); failure != fileReadOk) {
        *error = failure;
        return nullptr;
    }
    if (win32::PathAttributesA(dir.c_str()).attributes & FA_REPARSE) { // a link or junction now
        *error = fileReadChanged;
        return nullptr;
    }
    return new FindDirectory{dir};
}

FindDirectory* ReopenFindDirectory(const char* dir, const FindIdentity& /*identity*/, int* error)
{
    FindDirectory* directory = OpenFindDirectory(dir, error);
    if (directory != nullptr && !directory->dir.empty()
        && (win32::PathAttributesA(directory->dir.c_str()).attributes & FA_REPARSE)) {
        delete directory;
        *error = fileReadChanged;
        return nullptr;
    }
    return directory;
}

FindIdentity FindDirectoryIdentity(const FindDirectory* /*directory*/)
{
    return {};
}

void CloseFindDirectory(FindDirectory* directory)
{
    delete directory;
}

int findnext(ffblk* block)
{
    if (block->ff_listing == nullptr)
        return -1;
    win32::FoundEntry entry{};
    bool failed = false;
    const bool haveEntry = win32::FindNextEntryA(block->ff_listing->search, entry, &failed);
    if (YieldFrom(*block->ff_listing, entry, haveEntry, *block))
        return 0;
    if (failed)
        block->ff_error = fileReadIoError;
    findclose(block);
    return -1;
}

void findclose(ffblk* block)
{
    FindListing* listing = block->ff_listing;
    if (listing == nullptr)
        return;
    block->ff_listing = nullptr;
    delete listing;
}
