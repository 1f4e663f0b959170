#pragma once
// Little-endian reads that never step past the end of the bytes: a field that
// does not lie wholly inside them reads as 0, an identifier as no match. The
// byte parsers (AVI headers, PE version resources) read through it.

#include "windows_types.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

class ByteWindow {
public:
    explicit ByteWindow(std::span<const std::uint8_t> bytes) : bytes_(bytes) { }

    std::size_t size() const { return bytes_.size(); }

    bool holds(std::size_t pos, std::size_t count) const
    {
        return pos <= bytes_.size() && count <= bytes_.size() - pos;
    }

    std::uint16_t le16(std::size_t pos) const
    {
        if (!holds(pos, 2))
            return 0;
        return static_cast<std::uint16_t>(bytes_[pos] | bytes_[pos + 1] << 8);
    }

    std::uint32_t le32(std::size_t pos) const
    {
        if (!holds(pos, 4))
            return 0;
        return static_cast<std::uint32_t>(bytes_[pos]) | static_cast<std::uint32_t>(bytes_[pos + 1]) << 8
            | static_cast<std::uint32_t>(bytes_[pos + 2]) << 16 | static_cast<std::uint32_t>(bytes_[pos + 3]) << 24;
    }

    bool tagAt(std::size_t pos, FOURCC tag) const { return holds(pos, 4) && le32(pos) == tag; }

    // Up to count bytes from pos, cut at the end of the window.
    std::span<const std::uint8_t> upTo(std::size_t pos, std::size_t count) const
    {
        if (pos >= bytes_.size())
            return {};
        return bytes_.subspan(pos, std::min(count, bytes_.size() - pos));
    }

private:
    std::span<const std::uint8_t> bytes_;
};
