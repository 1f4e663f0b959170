/*
 * Lists the entries of one directory that match a wildcard pattern and an attribute mask, one per
 * call. findfirst splits the pattern into directory and name part, opens the directory and hands
 * the listing to the block, then takes its first result through findnext. Each findnext resumes
 * the same directory stream, so results come in the order readdir gives them, unsorted. The block
 * owns the listing until the entries run out, findclose is called or the block is destroyed.
 */
#include "find_file.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

struct FindListing {
    FindListing() = default;
    FindListing(const FindListing&) = delete;
    FindListing& operator=(const FindListing&) = delete;
    ~FindListing()
    {
        if (dir != nullptr)
            closedir(dir);
    }
    DIR* dir = nullptr;
    std::string directory;   // as given in the pattern, "" for the current one
    std::string namePattern;
    int mask = 0;
};

namespace {

char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// '*' and '?' over bytes, ASCII case folded. Iterative with one backtrack
// point, so a long run of stars costs no recursion.
bool matchesPattern(std::string_view pattern, std::string_view name)
{
    // "*.*" also matches names without a dot, which the loop below would reject.
    if (pattern == "*.*")
        return true;
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || foldAscii(pattern[p]) == foldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // The latest star takes one more byte and matching restarts after it. With "*b" on
            // "abcb", the b at 1 uses up the pattern too early, so the star grows until the b at 3
            // ends both.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

DWORD kindAttributes(mode_t mode)
{
    if (S_ISDIR(mode))
        return FA_DIREC;
    if (S_ISREG(mode))
        return FA_ARCH;
    return FA_SYSTEM;
}

// The attribute word of one entry, or false when it vanished meanwhile.
bool entryAttributes(int dirFd, const char* name, DWORD* attributes)
{
    struct stat st {};
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    DWORD attrib = 0;
    if (S_ISLNK(st.st_mode)) {
        struct stat target {};
        // A link is described by its target, plus FA_REPARSE; one whose target cannot be reached
        // counts as a plain file.
        attrib = FA_REPARSE | (fstatat(dirFd, name, &target, 0) == 0 ? kindAttributes(target.st_mode) : FA_ARCH);
    } else {
        attrib = kindAttributes(st.st_mode);
        if ((st.st_mode & S_IWUSR) == 0)
            attrib |= FA_RDONLY;
    }
    if (name[0] == '.')
        attrib |= FA_HIDDEN;
    *attributes = attrib;
    return true;
}

bool passesMask(DWORD attributes, int mask)
{
    // Only these three bits can exclude an entry, and one shared with the mask is enough: a hidden
    // directory passes with FA_DIREC alone.
    const DWORD special = attributes & (FA_HIDDEN | FA_SYSTEM | FA_DIREC);
    return special == 0 || (special & static_cast<DWORD>(mask)) != 0;
}

// Advances to the next entry that matches and passes; false at the end.
bool yieldNext(FindListing& listing, ffblk& block)
{
    while (const dirent* entry = readdir(listing.dir)) {
        const std::size_t nameLength = std::strlen(entry->d_name);
        if (nameLength >= sizeof block.ff_name)
            continue;
        // Keeps directory plus name, with the terminating zero, within kMaxPath bytes.
        if (listing.directory.size() + nameLength >= static_cast<std::size_t>(kMaxPath))
            continue;
        if (!matchesPattern(listing.namePattern, entry->d_name))
            continue;
        DWORD attributes = 0;
        if (!entryAttributes(dirfd(listing.dir), entry->d_name, &attributes))
            continue;
        if (!passesMask(attributes, listing.mask))
            continue;
        block.ff_attrib = attributes;
        std::memcpy(block.ff_name, entry->d_name, nameLength + 1);
        return true;
    }
    return false;
}

} // namespace

ffblk::~ffblk()
{
    findclose(this);
}

int findfirst(const char* pattern, ffblk* block, int attrib)
{
    // Reads ff_listing, so the block must hold null or a live listing even before its first
    // search.
    findclose(block);
    const std::string_view text(pattern);
    if (text.size() >= static_cast<std::size_t>(kMaxPath))
        return -1;
    const std::size_t slash = text.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;

    auto listing = std::make_unique<FindListing>();
    listing->directory.assign(text.substr(0, nameStart));
    listing->namePattern.assign(text.substr(nameStart));
    listing->mask = attrib;
    listing->dir = opendir(listing->directory.empty() ? "." : listing->directory.c_str());
    if (listing->dir == nullptr)
        return -1;
    block->ff_listing = listing.release();
    return findnext(block);
}

int findnext(ffblk* block)
{
    if (block->ff_listing == nullptr)
        return -1;
    if (yieldNext(*block->ff_listing, *block))
        return 0;
    // Closing at the end leaves ff_listing null, so further calls keep returning -1.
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
