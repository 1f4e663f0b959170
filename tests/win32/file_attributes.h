#pragma once
// Test fixtures' file attributes, set with the platform's own call.

#include <cstdint>

namespace win32test {

constexpr std::uint32_t readOnly = 0x01; // FILE_ATTRIBUTE_READONLY
constexpr std::uint32_t hidden = 0x02;   // FILE_ATTRIBUTE_HIDDEN
constexpr std::uint32_t normal = 0x80;   // FILE_ATTRIBUTE_NORMAL: no other attribute

// SetFileAttributesA.
bool SetAttributes(const char* path, std::uint32_t attributes);

} // namespace win32test
