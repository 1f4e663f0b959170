#pragma once
// The locale-aware, case-sensitive text comparison by which the lists sort
// their rows: on Windows the system's own lstrcmpA (win32/collation_win32.cpp),
// on Linux a stand-in for it (collation.cpp).
//
// Texts are UTF-8. On Linux the comparison follows ICU's collation of the
// user's locale (as Qt names it), set up as Qt's QCollator sets it up for a
// case-sensitive comparison. Under the C or POSIX locale Qt would compare
// code points, which puts every capital before every small letter; the
// comparison then uses the language-neutral root collation instead, so that
// "a.avi" < "A.avi" < "b.avi" < "B.avi" whatever the environment.
//
// Texts the collation finds equal are ordered by their bytes (as unsigned
// chars), so 0 means the same bytes and the order is total.

#include <cstddef>
#include <string>
#include <vector>

// Negative when a sorts before b, 0 when they are equal, positive otherwise.
// A null pointer counts as the empty text.
int lstrcmpA(const char* a, const char* b);

// The positions of texts in the order lstrcmpA sorts them, equal texts in
// their given order. For a long list this is much faster than sorting with
// lstrcmpA, which weighs both texts again at every comparison.
std::vector<std::size_t> CollationOrder(const std::vector<std::string>& texts);
