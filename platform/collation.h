#pragma once
// The locale-aware, case-sensitive text comparison by which the lists sort
// their rows (the stand-in for the system's lstrcmpA).
//
// Texts are UTF-8. The comparison follows the collation of the user's locale
// (QCollator, backed by ICU). Under the C or POSIX locale Qt would compare
// code points, which puts every capital before every small letter; the
// comparison then uses the language-neutral root collation instead, so that
// "a.avi" < "A.avi" < "b.avi" < "B.avi" whatever the environment.

// Negative when a sorts before b, 0 when they are equal, positive otherwise.
// A null pointer counts as the empty text.

#include <QCollatorSortKey>

int lstrcmpA(const char* a, const char* b);

// The text's key under the same collation: two keys compare (with
// QCollatorSortKey::compare) as lstrcmpA compares their texts, only faster,
// for a list that compares each row many times.
QCollatorSortKey CollationKey(const char* text);
