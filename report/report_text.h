#pragma once
// Escaping of the texts the report writes: file names are whatever bytes the
// file system gives, and each output format has its own rules for them.

#include <cstddef>
#include <string>
#include <string_view>

// A JSON string literal, quotes included. Valid UTF-8 is kept; every byte that
// is not part of a valid UTF-8 sequence becomes U+FFFD. Control characters,
// the C1 ones (U+0080 to U+009F) and DEL included, are written as escapes, so
// the literal is safe to show on a terminal. Returns false when a replacement
// happened, so the caller can add the exact bytes.
bool AppendJsonString(std::string& out, std::string_view bytes);

// The most bytes a JSON literal of a text of n bytes takes: every byte may
// become a six-character escape, and there are two quotes.
constexpr std::size_t JsonStringBound(std::size_t n)
{
    return 6 * n + 2;
}

// The Write forms write at p, which has room for the bound, and return the
// end of what they wrote; *valid is set to false when a replacement happened.
char* WriteJsonString(char* p, std::string_view bytes, bool* valid);
char* WriteJsonFourCC(char* p, std::string_view bytes);
char* WriteHex(char* p, std::string_view bytes); // bound: 2 * bytes.size()

// A four-character code (or the part of one a text holds) as a JSON string
// literal: each byte becomes the character of the same value, U+0000 to
// U+00FF, written as a \u00XX escape unless it is printable ASCII. The bytes
// come back exactly by taking each character's code as a byte.
void AppendJsonFourCC(std::string& out, std::string_view bytes);

// A four-character code for the table: printable ASCII as it is, any other
// byte and the backslash as \xHH, so that "dib\xa0" tells its bytes.
std::string FourCCText(std::string_view bytes);

// The bytes as lower-case hexadecimal digits, two per byte.
void AppendHex(std::string& out, std::string_view bytes);

// One CSV field (RFC 4180): quoted, with quotes doubled, when it holds a
// comma, a quote, a carriage return or a line feed; the bytes stay as they are.
void AppendCsvField(std::string& out, std::string_view bytes);

// The text with every control character (0x00 to 0x1F, 0x7F, and U+0080 to
// U+009F in UTF-8) and every byte that is not part of valid UTF-8 shown as
// '?', so that a file name cannot move the cursor or recolour a terminal: a
// terminal may take a stray byte such as 0x9B, or a malformed sequence it
// decodes leniently, as the start of a control sequence. Each '?' takes the
// place of one column, so DisplayWidth does not change.
std::string TerminalSafe(std::string_view bytes);

// TerminalSafe for a whole report bound for a terminal: the same, except that
// its line ends (LF, and CR LF) are kept.
std::string TerminalSafeLines(std::string_view bytes);

// The number of terminal columns the text takes, counting one per UTF-8
// character and one per stray byte.
std::size_t DisplayWidth(std::string_view bytes);
