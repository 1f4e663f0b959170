/*
 * Turns arbitrary bytes into text for JSON, CSV, hexadecimal and terminal output. The functions
 * that take a char* store straight into room the caller has set aside and return the end of what
 * they wrote. AppendWritten lets the string forms reuse them: it grows the string to the worst
 * case, writes, and cuts off the rest. Where UTF-8 matters, Utf8SequenceLength decides, and a
 * length of 0 marks a stray byte that is passed over singly.
 */
#include "report_text.h"

#include "utf8.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// A byte that stands for itself in a JSON string.
bool IsPlainJsonByte(std::uint8_t c)
{
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
}

// U+0080 to U+009F, written C2 80 to C2 9F: the C1 controls. A UTF-8 terminal
// may take U+009B as the start of an escape sequence.
bool IsC1Control(std::string_view s, std::size_t i, std::size_t length)
{
    // The length test comes first, so s[i + 1] is read only inside a sequence of two bytes. C2 9B
    // gives true; C2 A0, a no-break space, gives false.
    return length == 2 && static_cast<std::uint8_t>(s[i]) == 0xC2 && static_cast<std::uint8_t>(s[i + 1]) <= 0x9F;
}

char* WriteUnicodeEscape(char* p, std::uint8_t c)
{
    *p++ = '\\';
    *p++ = 'u';
    *p++ = '0';
    *p++ = '0';
    *p++ = hexDigits[c >> 4];
    *p++ = hexDigits[c & 0xF];
    return p;
}

char* WriteText(char* p, std::string_view text)
{
    return std::copy(text.begin(), text.end(), p);
}

// Appends what write(p) writes at p, given room for at most bound bytes;
// write returns the end of what it wrote.
template <typename Write>
void AppendWritten(std::string& out, std::size_t bound, Write write)
{
    // The start is kept as an offset because resize may move the buffer. For the same reason the
    // bytes a caller passes must not be a view into out.
    const std::size_t start = out.size();
    out.resize(start + bound);
    const char* end = write(out.data() + start);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string ShownSafely(std::string_view bytes, bool keepLineEnds)
{
    std::string safe;
    safe.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<std::uint8_t>(bytes[i]);
        const std::size_t length = Utf8SequenceLength(bytes, i);
        // A carriage return counts only with a line feed right behind it; alone it would send the
        // cursor back to the start of the line. So "a\rb\r\n" becomes "a?b\r\n".
        const bool lineEnd = keepLineEnds && (c == '\n' || (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'));
        if (lineEnd) {
            safe += bytes[i];
        } else if (length == 0 || c < 0x20 || c == 0x7F || IsC1Control(bytes, i, length)) {
            safe += '?';
        } else {
            safe.append(bytes.substr(i, length));
        }
        i += length == 0 ? 1 : length;
    }
    return safe;
}

} // namespace

// *valid is only ever set to false here, so the caller must start it at true. Runs of plain bytes
// are copied whole, and what stands between them is handled one byte or sequence at a time.
char* WriteJsonString(char* p, std::string_view bytes, bool* valid)
{
    *p++ = '"';
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t plain = i;
        while (plain < bytes.size() && IsPlainJsonByte(static_cast<std::uint8_t>(bytes[plain])))
            ++plain;
        p = WriteText(p, bytes.substr(i, plain - i));
        if (plain == bytes.size())
            break;
        i = plain;
        const auto c = static_cast<std::uint8_t>(bytes[i]);
        if (c >= 0x80) {
            const std::size_t length = Utf8SequenceLength(bytes, i);
            if (length == 0) {
                p = WriteText(p, "\\ufffd");
                *valid = false;
                ++i;
            } else {
                if (IsC1Control(bytes, i, length))
                    p = WriteUnicodeEscape(p, static_cast<std::uint8_t>(bytes[i + 1]));
                else
                    p = WriteText(p, bytes.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"': p = WriteText(p, "\\\""); break;
        case '\\': p = WriteText(p, "\\\\"); break;
        case '\n': p = WriteText(p, "\\n"); break;
        case '\r': p = WriteText(p, "\\r"); break;
        case '\t': p = WriteText(p, "\\t"); break;
        case '\b': p = WriteText(p, "\\b"); break;
        case '\f': p = WriteText(p, "\\f"); break;
        default: p = WriteUnicodeEscape(p, c); // the other control characters and DEL
        }
        ++i;
    }
    *p++ = '"';
    return p;
}

bool AppendJsonString(std::string& out, std::string_view bytes)
{
    bool valid = true;
    AppendWritten(out, JsonStringBound(bytes.size()), [&](char* p) { return WriteJsonString(p, bytes, &valid); });
    return valid;
}

char* WriteHex(char* p, std::string_view bytes)
{
    for (const char ch : bytes) {
        // A char may be signed; without the cast a byte from 0x80 up could give a negative index
        // into hexDigits.
        const auto c = static_cast<std::uint8_t>(ch);
        *p++ = hexDigits[c >> 4];
        *p++ = hexDigits[c & 0xF];
    }
    return p;
}

void AppendHex(std::string& out, std::string_view bytes)
{
    AppendWritten(out, 2 * bytes.size(), [&](char* p) { return WriteHex(p, bytes); });
}

void AppendCsvField(std::string& out, std::string_view bytes)
{
    if (bytes.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(bytes);
        return;
    }
    out += '"';
    for (const char c : bytes) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

char* WriteJsonFourCC(char* p, std::string_view bytes)
{
    *p++ = '"';
    for (const char ch : bytes) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (IsPlainJsonByte(c))
            *p++ = ch;
        else
            p = WriteUnicodeEscape(p, c);
    }
    *p++ = '"';
    return p;
}

void AppendJsonFourCC(std::string& out, std::string_view bytes)
{
    AppendWritten(out, JsonStringBound(bytes.size()), [&](char* p) { return WriteJsonFourCC(p, bytes); });
}

std::string FourCCText(std::string_view bytes)
{
    std::string text;
    for (const char ch : bytes) {
        const auto c = static_cast<std::uint8_t>(ch);
        // The backslash is escaped as well, since a plain one could be mistaken for the start of a
        // \x escape.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            text += ch;
        } else {
            text += "\\x";
            text += hexDigits[c >> 4];
            text += hexDigits[c & 0xF];
        }
    }
    return text;
}

std::string TerminalSafe(std::string_view bytes)
{
    return ShownSafely(bytes, false);
}

std::string TerminalSafeLines(std::string_view bytes)
{
    return ShownSafely(bytes, true);
}

std::size_t DisplayWidth(std::string_view bytes)
{
    std::size_t width = 0;
    // Steps exactly as ShownSafely does, which is why one '?' in place of a sequence leaves the
    // count unchanged.
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = Utf8SequenceLength(bytes, i);
        i += length == 0 ? 1 : length;
        ++width;
    }
    return width;
}
