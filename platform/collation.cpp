#include "collation.h"

#include <QCollator>
#include <QLocale>
#include <QString>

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
    const QString left = QString::fromUtf8(a ? a : "");
    const QString right = QString::fromUtf8(b ? b : "");
    return collator().compare(left, right);
}

QCollatorSortKey CollationKey(const char* text)
{
    return collator().sortKey(QString::fromUtf8(text ? text : ""));
}
