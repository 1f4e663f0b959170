#pragma once
// The player stacks' registrations, in standard C++ types: the decoders
// Media Foundation, DirectShow and the DMOs offer, each stack asked as its
// players ask it (see media_bridge.cpp). Behind this header only
// media_bridge.cpp sees the SDK.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace win32 {

using GuidData = std::array<std::uint8_t, 16>; // a GUID as it lies in memory

struct RegisteredMediaType {
    GuidData major{}, subtype{};
};

struct RegisteredDecoder {
    std::string name; // friendly name, UTF-8
    std::string server; // the DLL its class's InprocServer32 names, expanded; empty when none
    std::vector<RegisteredMediaType> inputs; // Media Foundation and DMOs
    std::vector<std::uint8_t> filterData; // DirectShow filters: their registered pins
};

// COM on this thread, then Media Foundation from the library named (its
// MFStartup): each started once per process, on the thread that first asks;
// empty, or why it cannot start. A stack that failed is not tried again.
std::string StartCom();
std::string StartMediaFoundation(const std::string& library);
// Shuts Media Foundation, then COM, down on the thread that started them
// (elsewhere it leaves them to the process's end); the next question starts
// them again.
void StopMediaStacks();

// Media Foundation's decoders of video or audio, as a playback pipeline
// enumerates them (synchronous, asynchronous, hardware and local, sorted and
// filtered). False and why when it cannot be asked.
bool MediaFoundationDecoders(bool video, std::vector<RegisteredDecoder>& decoders, std::string& error);
// DirectShow's filters, as registered in the category of filters; their
// merit and pins are in their filterData.
bool DirectShowFilters(std::vector<RegisteredDecoder>& filters, std::string& error);
// The DMOs of the video or audio decoder category.
bool DmoDecoders(bool video, std::vector<RegisteredDecoder>& decoders, std::string& error);

// HKEY_CLASSES_ROOT\MediaFoundation\MapVideo4cc's DWORD values: name, value.
std::vector<std::pair<std::string, std::uint32_t>> MapVideo4ccValues();

struct DllVersion {
    std::optional<std::string> version, company;
    std::uint32_t number = 0; // major << 24 | minor << 16 | build
};
// The version information of a DLL, looked for as the platform would load
// it when the path names no folder; never loaded.
DllVersion DllVersionOf(const std::string& path);

} // namespace win32
