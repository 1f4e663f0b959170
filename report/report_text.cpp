#include "report_text.h"

#include <cstdint>

namespace {

// Length of the valid UTF-8 sequence that starts at s[i], or 0 when the bytes
// there are not one (overlong forms, surrogates and values past U+10FFFF
// included).
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b0 = byte(i);
    std::size_t length;
    std::uint8_t low = 0x80, high = 0xBF; // allowed range of the second byte
    if (b0 < 0x80)
        return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        length = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0)
            low = 0xA0;
        else if (b0 == 0xED)
            high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0)
            low = 0x90;
        else if (b0 == 0xF4)
            high = 0x8F;
    } else
        return 0;
    if (s.size() - i < length)
        return 0;
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return length;
}

constexpr char hexDigits[] = "0123456789abcdef";

// A byte that stands for itself in a JSON string.
bool IsPlainJsonByte(std::uint8_t c)
{
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

} // namespace

bool AppendJsonString(std::string& out, std::string_view bytes)
{
    bool valid = true;
    out += '"';
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t plain = i;
        while (plain < bytes.size() && IsPlainJsonByte(static_cast<std::uint8_t>(bytes[plain])))
            ++plain;
        out.append(bytes.substr(i, plain - i));
        if (plain == bytes.size())
            break;
        i = plain;
        const auto c = static_cast<std::uint8_t>(bytes[i]);
        if (c >= 0x80) {
            const std::size_t length = Utf8SequenceLength(bytes, i);
            if (length == 0) {
                out += "\\ufffd";
                valid = false;
                ++i;
            } else {
                out.append(bytes.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default: // the other control characters
            out += "\\u00";
            out += hexDigits[c >> 4];
            out += hexDigits[c & 0xF];
        }
        ++i;
    }
    out += '"';
    return valid;
}

void AppendHex(std::string& out, std::string_view bytes)
{
    for (const char ch : bytes) {
        const auto c = static_cast<std::uint8_t>(ch);
        out += hexDigits[c >> 4];
        out += hexDigits[c & 0xF];
    }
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

std::string TerminalSafe(std::string_view bytes)
{
    std::string safe;
    safe.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(bytes[i]);
        // U+0080 to U+009F, written C2 80 to C2 9F, are the C1 controls: a
        // UTF-8 terminal takes U+009B as the start of an escape sequence.
        const bool c1 = c == 0xC2 && i + 1 < bytes.size() && static_cast<std::uint8_t>(bytes[i + 1]) <= 0x9F &&
                        static_cast<std::uint8_t>(bytes[i + 1]) >= 0x80;
        if (c < 0x20 || c == 0x7F || c1) {
            safe += '?';
            i += c1 ? 1 : 0;
        } else {
            safe += bytes[i];
        }
    }
    return safe;
}

std::size_t DisplayWidth(std::string_view bytes)
{
    std::size_t width = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = Utf8SequenceLength(bytes, i);
        i += length == 0 ? 1 : length;
        ++width;
    }
    return width;
}
