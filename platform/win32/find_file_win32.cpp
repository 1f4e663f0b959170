// The directory listing of find_file.h on the platform's FindFirstFileA and
// FindNextFileA: the platform matches the pattern and gives each entry its
// real attribute word; the mask is applied here.

#include "find_file.h"

#include "windows_bridge.h"

#include <cstring>
#include <string>
#include <string_view>

// Lists a directory through one platform search handle, giving out the entries that pass the
// attribute mask and fit the caller's block. findfirst opens the search and hangs a FindListing on
// the block, and findnext carries on from it; both leave the choice to YieldFrom, which fetches
// until an entry qualifies. The handle is closed when the entries run out, at findclose, or with
// the block, and findnext then answers -1.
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
    int mask = 0;
};

namespace {

bool PassesMask(DWORD attributes, int mask)
{
    // These three bits alone can exclude an entry, so a read-only file passes a mask of 0. One
    // shared bit is enough: a hidden directory passes a mask of just FA_DIREC.
    const DWORD special = attributes & (FA_HIDDEN | FA_SYSTEM | FA_DIREC);
    return special == 0 || (special & static_cast<DWORD>(mask)) != 0;
}

bool Fits(const FindListing& listing, const win32::FoundEntry& entry, const ffblk& block)
{
    const std::size_t nameLength = std::strlen(entry.name);
    return nameLength < sizeof block.ff_name && listing.directoryLength + nameLength < static_cast<std::size_t>(kMaxPath);
}

// Takes entry when it passes, else fetches until one does; false at the end.
bool YieldFrom(FindListing& listing, win32::FoundEntry& entry, bool haveEntry, ffblk& block)
{
    for (; haveEntry; haveEntry = win32::FindNextEntryA(listing.search, entry)) {
        if (!PassesMask(entry.attributes, listing.mask) || !Fits(listing, entry, block))
            continue;
        block.ff_attrib = entry.attributes;
        std::memcpy(block.ff_name, entry.name, std::strlen(entry.name) + 1);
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
    // The block may still hold an earlier search, so ff_listing must be null or a live listing on
    // entry.
    findclose(block);
    const std::string_view text(pattern);
    if (text.size() >= static_cast<std::size_t>(kMaxPath))
        return -1;
    const std::size_t separator = text.find_last_of("\\/:");
    win32::FoundEntry entry{};
    void* search = win32::FindFirstEntryA(pattern, entry);
    if (search == nullptr)
        return -1;
    auto* listing = new FindListing;
    listing->search = search;
    // For C:\DIR\*.TXT the last separator is at 6, so the length is 7; for A:*.* the colon counts
    // and gives 2.
    listing->directoryLength = separator == std::string_view::npos ? 0 : separator + 1;
    listing->mask = attrib;
    block->ff_listing = listing;
    if (YieldFrom(*listing, entry, true, *block))
        return 0;
    findclose(block);
    return -1;
}

int findnext(ffblk* block)
{
    if (block->ff_listing == nullptr)
        return -1;
    win32::FoundEntry entry{};
    const bool haveEntry = win32::FindNextEntryA(block->ff_listing->search, entry);
    if (YieldFrom(*block->ff_listing, entry, haveEntry, *block))
        return 0;
    findclose(block);
    return -1;
}

void findclose(ffblk* block)
{
    FindListing* listing = block->ff_listing;
    if (listing == nullptr)
        return;
    // Cleared first, so a repeated close, the destructor's included, finds nothing to free.
    block->ff_listing = nullptr;
    delete listing;
}
