#pragma once
// The locale-aware, case-sensitive text comparison by which the lists sort
// their rows (the stand-in for the system's lstrcmpA).
//
// Texts are UTF-8. The comparison follows the collation of the user's locale
// (QCollator, backed by ICU). Under the C or POSIX locale Qt would compare
// code points, which puts every capital before every small letter; the
// comparison then uses the language-neutral root collation instead, so that
// "a.avi" < "A.avi" < "b.avi" < "B.avi" whatever the environment.
//
// Texts the collation finds equal are ordered by their bytes (as unsigned
// chars), so 0 means the same bytes and the order is total.

// Negative when a sorts before b, 0 when they are equal, positive otherwise.
// A null pointer counts as the empty text.

#include <QCollatorSortKey>

int lstrcmpA(const char* a, const char* b);

// The text's key under the same collation, for a list that compares each
// row many times: two keys compare (QCollatorSortKey::compare) as the
// collation compares their texts, only faster. Where the keys are equal,
// lstrcmpA goes on to the bytes.
QCollatorSortKey CollationKey(const char* text);
