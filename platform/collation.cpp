#include "collation.h"

#include <QLocale>
#include <QString>

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <string_view>
#include <thread>

namespace {

// ICU's name of the user's collation locale.
std::string CollationLocaleName()
{
    QLocale locale = QLocale::system();
    // English has no tailoring of its own: ICU collates it by the root rules.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return locale.bcp47Name().replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
}

// The collator of the user's locale as the toolkit sets one up for a
// case-sensitive comparison: canonical equivalents equal (normalisation on),
// the locale's own strength, digits one by one, punctuation not ignored.
UCollator* OpenCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(CollationLocaleName().c_str(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator = ucol_open("", &status); // the root collation
    }
    if (U_FAILURE(status))
        return nullptr; // no collation data: texts compare by their bytes alone
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH, &status);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    return collator;
}

// Opened once, and kept for the life of the process.
const UCollator* Collator()
{
    static UCollator* const instance = OpenCollator();
    return instance;
}

struct CollatorCloser {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};

// A UTF-8 text as the collator reads it: UTF-16 in units, every byte that
// is not part of valid UTF-8 read as U+FFFD. Returns the length.
int32_t ToUtf16(std::string_view text, std::u16string& units)
{
    // A UTF-8 text never has more UTF-16 units than bytes.
    if (units.size() < text.size() + 1)
        units.resize(text.size() + 1);
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(units.data(), static_cast<int32_t>(units.size()), &length, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    return U_FAILURE(status) ? 0 : length;
}

class Utf16Text {
public:
    explicit Utf16Text(std::string_view text) : length_(ToUtf16(text, units_)) {}
    const UChar* data() const { return units_.data(); }
    int32_t size() const { return length_; }

private:
    std::u16string units_;
    int32_t length_ = 0;
};

// The sort keys of texts[begin, end), written one after another into keys,
// each ending at its entry of ends.
void WriteSortKeys(const UCollator* collator, const std::vector<std::string>& texts, std::size_t begin,
                   std::size_t end, std::string& keys, std::vector<std::size_t>& ends)
{
    std::u16string units;
    for (std::size_t i = begin; i < end; ++i) {
        const int32_t units16 = ToUtf16(texts[i], units);
        const std::size_t start = keys.size();
        keys.resize(start + 256);
        auto length = static_cast<std::size_t>(
            ucol_getSortKey(collator, units.data(), units16, reinterpret_cast<std::uint8_t*>(&keys[start]), 256));
        if (length > 256) { // a long text: asked again with room enough
            keys.resize(start + length);
            ucol_getSortKey(collator, units.data(), units16, reinterpret_cast<std::uint8_t*>(&keys[start]),
                            static_cast<int32_t>(length));
        }
        keys.resize(start + length);
        ends[i] = keys.size();
    }
}

// The eight bytes of key from offset on, as a number that compares as they
// do; bytes past its end count as 0.
std::uint64_t EightBytesFrom(std::string_view key, std::size_t offset)
{
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const std::size_t at = offset + i;
        bytes = bytes << 8 | (at < key.size() ? static_cast<unsigned char>(key[at]) : 0u);
    }
    return bytes;
}

// Sort keys are worth a second thread from this many texts on. Starting a
// thread waits while a library is being loaded (the dynamic loader holds a
// lock that thread creation takes): the codec libraries load while the
// paths are listed, and a list shorter than this is listed sooner than
// they load, when the second thread would start later than one thread ends.
constexpr std::size_t textsForTwoThreads = 32768;

} // namespace

int lstrcmpA(const char* a, const char* b)
{
    a = a ? a : "";
    b = b ? b : "";
    if (const UCollator* collator = Collator()) {
        const Utf16Text left(a);
        const Utf16Text right(b);
        if (const int order = ucol_strcoll(collator, left.data(), left.size(), right.data(), right.size());
            order != UCOL_EQUAL)
            return order;
    }
    // The collation finds different texts equal: the bytes of names that are
    // not UTF-8 (read as U+FFFD), control characters it ignores, the
    // composed and decomposed forms of one letter. The bytes decide, so that
    // each path has one place in the order whatever order it was added in.
    return std::strcmp(a, b);
}

// Each text is weighed once, into its sort key: keys compare byte by byte
// as the texts do under the collation. For a long list the two halves'
// keys are made at once, the second half with a copy of the collator.
std::vector<std::size_t> CollationOrder(const std::vector<std::string>& texts)
{
    const std::size_t n = texts.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (!Collator()) {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return texts[a] < texts[b]; });
        return order;
    }
    const std::size_t half = n >= textsForTwoThreads ? n / 2 : n;
    std::string keys[2];
    std::vector<std::size_t> ends(n);
    {
        std::thread second;
        if (half < n) {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<UCollator, CollatorCloser> copy(ucol_clone(Collator(), &status));
            if (U_SUCCESS(status))
                second = std::thread([&, copy = std::move(copy)] { WriteSortKeys(copy.get(), texts, half, n, keys[1], ends); });
            else
                WriteSortKeys(Collator(), texts, half, n, keys[1], ends);
        }
        WriteSortKeys(Collator(), texts, 0, half, keys[0], ends);
        if (second.joinable())
            second.join();
    }
    const auto key = [&](std::size_t i) {
        const std::string& arena = keys[i < half ? 0 : 1];
        const std::size_t start = i == 0 || i == half ? 0 : ends[i - 1];
        return std::string_view(arena.data() + start, ends[i] - start);
    };
    // The keys of one folder's paths share their first bytes: each text
    // carries the eight bytes of its key that follow those all keys share,
    // and most comparisons are of two numbers held side by side. A number
    // orders two keys as their bytes do; equal numbers leave it to the keys.
    std::size_t shared = n == 0 ? 0 : key(0).size();
    for (std::size_t i = 1; i < n && shared > 0; ++i) {
        const std::string_view first = key(0).substr(0, shared), other = key(i);
        shared = static_cast<std::size_t>(
            std::mismatch(first.begin(), first.end(), other.begin(), other.end()).first - first.begin());
    }
    struct Ranked {
        std::uint64_t next;
        std::size_t index;
    };
    std::vector<Ranked> ranked(n);
    for (std::size_t i = 0; i < n; ++i)
        ranked[i] = {EightBytesFrom(key(i), shared), i};
    std::stable_sort(ranked.begin(), ranked.end(), [&](const Ranked& a, const Ranked& b) {
        if (a.next != b.next)
            return a.next < b.next;
        if (const int byKey = key(a.index).compare(key(b.index)); byKey != 0)
            return byKey < 0;
        return std::string_view(texts[a.index]) < std::string_view(texts[b.index]); // bytes as unsigned chars, as strcmp
    });
    for (std::size_t i = 0; i < n; ++i)
        order[i] = ranked[i].index;
    return order;
}
