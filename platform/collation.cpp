#include "collation.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string_view>

namespace {

QLocale collationLocale()
{
    QLocale locale = QLocale::system();
    // English has no tailoring of its own: ICU collates it by the root rules.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

const QCollator& collator()
{
    static const QCollator instance = [] {
        QCollator c(collationLocale());
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    return instance;
}

} // namespace

int lstrcmpA(const char* a, const char* b)
{
    a = a ? a : "";
    b = b ? b : "";
    if (const int order = collator().compare(QString::fromUtf8(a), QString::fromUtf8(b)); order != 0)
        return order;
    // The collation finds different texts equal: the bytes of names that are
    // not UTF-8 (each read as U+FFFD), control characters it ignores, the
    // composed and decomposed forms of one letter. The bytes decide, so that
    // each path has one place in the order whatever order it was added in.
    return std::strcmp(a, b);
}

// Each text is turned into the collator's UTF-16 once, not at every
// comparison. (Sort keys would spare the comparisons too, but building one
// costs more than the twenty comparisons a text takes part in.)
std::vector<std::size_t> CollationOrder(const std::vector<std::string>& texts)
{
    std::vector<QString> wide;
    wide.reserve(texts.size());
    for (const std::string& text : texts)
        wide.push_back(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const QCollator& c = collator();
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (const int byCollation = c.compare(wide[a], wide[b]); byCollation != 0)
            return byCollation < 0;
        return std::string_view(texts[a]) < std::string_view(texts[b]); // bytes as unsigned chars, as strcmp
    });
    return order;
}
