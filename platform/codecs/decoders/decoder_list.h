#pragma once
// The decoders a player stack of Windows offers for AVI streams (Media
// Foundation's decoder transforms, DirectShow's decoder filters and DMOs),
// as records: what each is called, the DLL its class is registered with,
// that DLL's version, and the codes it takes. Plain data, built everywhere;
// the Windows backends collect it, decoder_list_backend.h answers from it.

#include "windows_types.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct DecoderList {
    struct Decoder {
        std::string name; // its friendly name
        // The DLL's file name as its class's InprocServer32 names it, without
        // the folder; empty when no DLL is registered.
        std::string file;
        // From the DLL's version information, when it has it.
        std::optional<std::string> version, company;
        DWORD versionNumber = 0; // major in the top 8 bits, minor in the next 8, build in the low 16
        std::vector<FOURCC> videoCodes; // exactly as registered: 'H264' is not 'h264'
        std::vector<WORD> audioTags;
        bool operator==(const Decoder&) const = default;
    };

    // Why the stack could not be asked; empty when it could.
    std::string error;
    std::vector<Decoder> decoders;
    // A video code the stack first maps onto another (Media Foundation's
    // AVI source: MapVideo4cc), from and to.
    std::vector<std::pair<FOURCC, FOURCC>> videoMappings;
    // Where the decoders' version information is asked for (the version
    // functions are given this directory, a backslash and the DLL's name).
    std::string systemDirectory;
    bool operator==(const DecoderList&) const = default;
};
