#pragma once
// Escaping of the texts the report writes: file names are whatever bytes the
// file system gives, and each output format has its own rules for them.

#include <string>
#include <string_view>

// A JSON string literal, quotes included. Valid UTF-8 is kept; every byte that
// is not part of a valid UTF-8 sequence becomes U+FFFD. Returns false when
// such a replacement happened, so the caller can add the exact bytes.
bool AppendJsonString(std::string& out, std::string_view bytes);

// The bytes as lower-case hexadecimal digits, two per byte.
void AppendHex(std::string& out, std::string_view bytes);

// One CSV field (RFC 4180): quoted, with quotes doubled, when it holds a
// comma, a quote, a carriage return or a line feed; the bytes stay as they are.
void AppendCsvField(std::string& out, std::string_view bytes);

// The text with every control character (0x00 to 0x1F, 0x7F, and U+0080 to
// U+009F in UTF-8) shown as '?', so that a file name cannot move the cursor or
// recolour a terminal.
std::string TerminalSafe(std::string_view bytes);

// The number of terminal columns the text takes, counting one per UTF-8
// character and one per stray byte.
std::size_t DisplayWidth(std::string_view bytes);
