#include "collation.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <cstring>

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
