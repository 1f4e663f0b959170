/*
 * Routes the free codec functions to one replaceable backend and converts text between UTF-16 and
 * UTF-8. A single global pointer names the backend; SetCodecBackend swaps it and hands back the
 * old one so that a caller can restore it. With none set, the functions return an error, zero or
 * an empty result. The view functions go through the backend's views by index, and
 * ForEachCodecView makes each view current in turn.
 */
#include "codec_backend.h"

#include "utf8.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Not owned: whoever sets a backend keeps it alive until another takes its place.
CodecBackend* backend = nullptr;

constexpr char32_t replacementCharacter = 0xFFFD;

// Picks the shortest form for c and expects no surrogates, which WideToAnsi has already replaced.
// U+00E9 takes two bytes: 0xC0 | 3 is 0xC3, and 0x80 | 0x29 is 0xA9.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Decodes one character at text[pos], advancing pos; malformed sequences
// (overlong, surrogates, beyond U+10FFFF, cut short) give one U+FFFD per byte.
char32_t NextUtf8(std::string_view text, std::size_t& pos)
{
    // pos must be below text.size(), since the lead byte is read without a further check.
    const std::size_t length = Utf8SequenceLength(text, pos);
    const auto lead = static_cast<unsigned char>(text[pos++]);
    // Only the lead byte has been consumed, so decoding resumes at the very next byte.
    if (length == 0)
        return replacementCharacter;
    if (length == 1)
        return lead;
    // Indexed by sequence length; lengths 0 and 1 have already returned. For C3 A9 the lead keeps
    // 0x03, and 0x03 << 6 | 0x29 gives 0xE9.
    constexpr unsigned char leadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
    char32_t c = lead & leadBits[length];
    for (std::size_t i = 1; i < length; ++i)
        c = c << 6 | (static_cast<unsigned char>(text[pos++]) & 0x3F);
    return c;
}

} // namespace

CodecBackend* SetCodecBackend(CodecBackend* newBackend)
{
    CodecBackend* previous = backend;
    backend = newBackend;
    return previous;
}

CodecBackend* GetCodecBackend() { return backend; }

bool CodecBackendLoading() { return backend && backend->Loading(); }

bool CodecBackendHasLibrariesToLoad() { return backend && backend->LibrariesToLoad(); }

std::string CodecBackendLoadError() { return backend ? backend->LoadError() : std::string(); }

// The default for a backend that is one view, standing at bit 0. A compressor counts only when its
// driver file is found too. A miss is reported as unknown rather than absent if loading left an
// error, because the codec might have been there.
CodecViewSet CodecBackend::CompressorViews(FOURCC code)
{
    ICINFO info{};
    if (ICInfo(ICTYPE_VIDEO, code, &info) && DriverFileFound(WideToAnsi(info.szDriver, std::size(info.szDriver))))
        return {.have = 1};
    return {.unknown = LoadError().empty() ? 0u : 1u};
}

CodecViewSet CodecBackend::FormatTagViews(DWORD tag)
{
    ACMFORMATTAGDETAILSA details{};
    // Has to be filled in before the call, as a record with too small a size is refused.
    details.cbStruct = sizeof details;
    details.dwFormatTag = tag;
    if (acmFormatTagDetailsA(nullptr, &details, ACM_FORMATTAGDETAILSF_FORMATTAG) == MMSYSERR_NOERROR)
        return {.have = 1};
    return {.unknown = LoadError().empty() ? 0u : 1u};
}

std::vector<CodecViewName> CodecViewNames()
{
    std::vector<CodecViewName> names;
    if (backend)
        for (std::size_t i = 0; i < backend->ViewCount(); ++i)
            names.push_back(backend->ViewName(i));
    return names;
}

std::vector<std::string> CodecViewPrograms()
{
    std::vector<std::string> programs;
    // The temporary vector lives until the loop ends, so its strings can be moved out instead of
    // copied.
    for (CodecViewName& name : CodecViewNames())
        programs.push_back(std::move(name.programs));
    return programs;
}

namespace {

// The name without its word ending in "-bit"; empty when it has none.
std::string StackOf(const std::string& name)
{
    std::size_t start = 0;
    while (start < name.size()) {
        std::size_t end = name.find(' ', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string_view word(name.data() + start, end - start);
        // The length check keeps a bare "-bit" from counting as such a word.
        if (word.size() > 4 && word.ends_with("-bit")) {
            // Drops the word and the space after it: "Wine 64-bit test" gives "Wine test", and
            // "Wine 32-bit" gives "Wine" once the trailing space is trimmed. The min covers a word
            // at the end of the name, where end + 1 lies past the size and substr would throw.
            std::string rest = name.substr(0, start) + name.substr(std::min(end + 1, name.size()));
            while (!rest.empty() && rest.back() == ' ')
                rest.pop_back();
            return rest;
        }
        start = end + 1;
    }
    return {};
}

} // namespace

// Bit i of views stands for names[i]. Names with the same stack merge into it when all their bits
// are set, and are listed one by one otherwise. For "A 32-bit", "A 64-bit" and "B", views 7 gives
// "A", "B", while views 5 gives "A 32-bit", "B".
std::vector<std::string> GroupedViewNames(DWORD views, std::span<const std::string> names)
{
    std::vector<std::string> grouped;
    // A name past the 32nd has no bit in views, and shifting that far would be undefined.
    const std::size_t count = std::min<std::size_t>(names.size(), 32);
    for (std::size_t i = 0; i < count; ++i) {
        if (!(views & (DWORD{1} << i)))
            continue;
        const std::string stack = StackOf(names[i]);
        // Names without a "-bit" word all give an empty stack; treating that as a group would
        // merge unrelated views.
        bool whole = !stack.empty();
        bool first = true;
        for (std::size_t j = 0; j < count && whole; ++j) {
            if (StackOf(names[j]) != stack)
                continue;
            whole = (views & (DWORD{1} << j)) != 0;
            // Turns false once an earlier name shares the stack, so the stack is listed once, at
            // its first member's place.
            first = first && !(j < i);
        }
        if (!whole)
            grouped.push_back(names[i]);
        else if (first)
            grouped.push_back(stack);
    }
    return grouped;
}

std::vector<std::string> CodecViewLoadErrors()
{
    std::vector<std::string> errors;
    if (backend)
        for (std::size_t i = 0; i < backend->ViewCount(); ++i)
            errors.push_back(backend->ViewLoadError(i));
    return errors;
}

CodecViewSet CodecViewsOfCompressor(FOURCC code)
{
    // With fewer than two views there is nothing to tell apart, so the backend is not asked and
    // the set stays empty.
    return backend && backend->ViewCount() > 1 ? backend->CompressorViews(code) : CodecViewSet{};
}

CodecViewSet CodecViewsOfFormatTag(DWORD tag)
{
    return backend && backend->ViewCount() > 1 ? backend->FormatTagViews(tag) : CodecViewSet{};
}

void BeginCodecSession()
{
    if (backend)
        backend->BeginSession();
}

void ForEachCodecView(const std::function<void(std::size_t view)>& each)
{
    // Held in a local so that the walk keeps to one set, whatever the current backend is while a
    // view is in use.
    CodecBackend* const set = backend;
    if (!set)
        return;
    for (std::size_t i = 0; i < set->ViewCount(); ++i) {
        const ScopedCodecBackend use(set->View(i));
        each(i);
    }
}

bool CodecDriverFileFound(std::string_view driverFile)
{
    return backend && backend->DriverFileFound(driverFile);
}

// The result tells success from a short buffer. A directory of 10 characters returns 10 when size
// is 11 or more; with size 10, or a null buffer, it returns 11, the room needed with the
// terminator, and writes nothing.
UINT GetSystemDirectoryA(char* buffer, UINT size)
{
    if (!backend)
        return 0;
    const std::string directory = backend->SystemDirectory();
    if (!buffer || directory.size() + 1 > size)
        return static_cast<UINT>(directory.size() + 1);
    std::memcpy(buffer, directory.c_str(), directory.size() + 1);
    return static_cast<UINT>(directory.size());
}

BOOL ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo)
{
    return backend ? backend->ICInfo(fccType, fccHandler, icinfo) : 0;
}

MMRESULT acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details, DWORD fdwDetails)
{
    return backend ? backend->acmFormatTagDetailsA(had, details, fdwDetails) : MMSYSERR_ERROR;
}

MMRESULT acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails)
{
    return backend ? backend->acmFormatDetailsA(had, details, fdwDetails) : MMSYSERR_ERROR;
}

MMRESULT acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD fdwEnum)
{
    return backend ? backend->acmDriverEnum(fnCallback, dwInstance, fdwEnum) : MMSYSERR_ERROR;
}

MMRESULT acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details, DWORD fdwDetails)
{
    return backend ? backend->acmDriverDetailsA(hadid, details, fdwDetails) : MMSYSERR_ERROR;
}

MMRESULT acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD fdwOpen)
{
    return backend ? backend->acmDriverOpen(phad, hadid, fdwOpen) : MMSYSERR_ERROR;
}

MMRESULT acmDriverClose(HACMDRIVER had, DWORD fdwClose)
{
    return backend ? backend->acmDriverClose(had, fdwClose) : MMSYSERR_ERROR;
}

// Gives UTF-8, whatever the name suggests. Reading stops at the first zero or at capacity, so a
// fixed-size field filled to its last unit needs no terminator.
std::string WideToAnsi(const WCHAR* text, std::size_t capacity)
{
    std::string out;
    if (!text)
        return out;
    std::size_t length = 0;
    while (length < capacity && text[length] != 0)
        ++length;
    for (std::size_t i = 0; i < length; ++i) {
        const char32_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < length && IsLowSurrogate(text[i + 1])) {
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is
            // U+1F600. The extra ++i then steps over the low half.
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            // Half a pair on its own has no valid UTF-8 form.
            AppendUtf8(out, replacementCharacter);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

// Copies as many whole characters as fit and terminates the buffer, unless it is null or has no
// room at all. Malformed bytes arrive as U+FFFD from NextUtf8.
void AnsiToWide(std::string_view text, WCHAR* buffer, std::size_t capacity)
{
    if (!buffer || capacity == 0)
        return;
    std::size_t used = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = NextUtf8(text, pos);
        if (c == 0)
            break;
        const std::size_t units = c >= 0x10000 ? 2 : 1;
        // One unit is held back for the terminator, and a pair goes in whole or not at all: with
        // capacity 4 and 2 units used, a character of two units ends the copy.
        if (used + units > capacity - 1)
            break;
        if (units == 2) {
            buffer[used++] = static_cast<WCHAR>(0xD800 + ((c - 0x10000) >> 10));
            buffer[used++] = static_cast<WCHAR>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            buffer[used++] = static_cast<WCHAR>(c);
        }
    }
    buffer[used] = 0;
}
