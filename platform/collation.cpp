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

// A UTF-8 text as the collator reads it: UTF-16, every byte that is not
// part of valid UTF-8 read as U+FFFD.
class Utf16Text {
public:
    explicit Utf16Text(std::string_view text)
    {
        // A UTF-8 text never has more UTF-16 units than bytes.
        units_.resize(text.size() + 1);
        UErrorCode status = U_ZERO_ERROR;
        u_strFromUTF8WithSub(units_.data(), static_cast<int32_t>(units_.size()), &length_, text.data(),
                             static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
        if (U_FAILURE(status))
            length_ = 0;
    }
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
    for (std::size_t i = begin; i < end; ++i) {
        const Utf16Text text(texts[i]);
        const std::size_t start = keys.size();
        keys.resize(start + 256);
        auto length = static_cast<std::size_t>(
            ucol_getSortKey(collator, text.data(), text.size(), reinterpret_cast<std::uint8_t*>(&keys[start]), 256));
        if (length > 256) { // a long text: asked again with room enough
            keys.resize(start + length);
            ucol_getSortKey(collator, text.data(), text.size(), reinterpret_cast<std::uint8_t*>(&keys[start]),
                            static_cast<int32_t>(length));
        }
        keys.resize(start + length);
        ends[i] = keys.size();
    }
}

// Sort keys are worth a second thread from this many texts on.
constexpr std::size_t textsForTwoThreads = 4096;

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
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (const int byKey = key(a).compare(key(b)); byKey != 0)
            return byKey < 0;
        return std::string_view(texts[a]) < std::string_view(texts[b]); // bytes as unsigned chars, as strcmp
    });
    return order;
}
