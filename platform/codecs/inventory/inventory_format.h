#pragma once
// The parts of the line format the package's codec inventories are written
// in (codec_inventory.cpp says the lines): each line a kind and its fields
// separated by tabs, ended by a checksum line; and how such a copy is read
// and checked against the files it was made from.

#include "codec_inventory.h"

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// Whether a text can be a field: no tab, line break or zero.
bool Carriable(std::string_view text);

// A decimal number as this format writes numbers: no sign, no leading zero.
template <typename T>
bool Number(std::string_view text, T& value, int base = 10)
{
    if (text.empty() || text.size() > 20 || text[0] == '+')
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Written as this format writes numbers: no leading zero, no "-0".
    const std::string_view digits = text[0] == '-' ? text.substr(1) : text;
    return error == std::errc() && end == text.data() + text.size()
        && (base != 10 || digits[0] != '0' || text == "0");
}

// A name the programs read in a folder: a name, never a path.
bool IsFileName(std::string_view name);
std::string Hex16(std::uint64_t value);
bool Hex16Number(std::string_view text, std::uint64_t& value);

enum class Read { Bytes, Missing, Failed };

// The bytes of a regular file of at most maxBytes. Opened without waiting,
// so that a FIFO put there answers at once; anything but a regular file,
// or a larger one, fails.
Read ReadRegularFile(const std::string& path, int flags, std::size_t maxBytes, std::string& bytes);

bool SameFile(const LibraryIdentity& a, const LibraryIdentity& b);

// Whether the loader would add libraries to every program from a preload list.
bool PreloadListed(const std::string& path);

// Builds the bytes of a copy: its header line, lines of fields, and the line
// "end" with the checksum of every byte before it.
class InventoryWriter {
public:
    explicit InventoryWriter(std::string_view header) : out_(header) {}
    void Line(std::initializer_list<std::string_view> fields);
    //   file PATH DEVICE INODE SIZE MODIFIED_NS CHANGED_NS
    void FileLine(const LibraryIdentity& file);
    // A copy that must not be written (a value the format cannot hold).
    void Refuse() { carriable_ = false; }
    // The bytes; nothing when a field held a tab, a line break or a zero.
    std::optional<std::string> Finish() const;

private:
    std::string out_;
    bool carriable_ = true;
};

// The lines between the header and the line "end" of bytes that start with
// header and end with the checksum of what comes before "end"; nothing for
// any other bytes.
std::optional<std::string_view> InventoryBody(std::string_view bytes, std::string_view header);

// The fields of each line of a body.
std::vector<std::vector<std::string_view>> InventoryLines(std::string_view body);

// The lines of a body one at a time, each split into fields held in one
// vector from line to line: a copy of a thousand lines makes no vector a line.
class InventoryLineReader {
public:
    explicit InventoryLineReader(std::string_view body) : rest_(body) {}
    // The next line's fields; false after the last line.
    bool Next(std::vector<std::string_view>& fields);

private:
    std::string_view rest_;
};

// The identity a line "file" (its fields, "file" first) holds.
std::optional<LibraryIdentity> FileLineIdentity(const std::vector<std::string_view>& fields);

// Whether an environment variable that is set (to something) can make the
// dynamic loader pick other libraries (ChangesLoaderChoice), or is one of also.
bool LoaderOrVariableSet(std::initializer_list<std::string_view> also = {});

// Whether each file a copy was made from is still the one it was, and one of
// them is the module at modulePath (the same file, by whatever path).
bool MadeFromTheseFiles(const std::vector<LibraryIdentity>& madeFrom, const std::string& modulePath);
