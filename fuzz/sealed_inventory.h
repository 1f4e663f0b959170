#pragma once
// An inventory's lines as the package writes them: after the format's
// header line, before the line of the checksum of all that comes before it.
// Sealed so, arbitrary lines get past the checksum to the line parser.

#include "codec_inventory.h"

#include <cstdio>
#include <string>
#include <string_view>

inline std::string SealedInventory(std::string_view header, std::string_view lines)
{
    std::string sealed(header);
    sealed += lines;
    char end[32];
    std::snprintf(end, sizeof end, "end\t%016llx\n", static_cast<unsigned long long>(InventoryChecksum(sealed)));
    return sealed + end;
}
