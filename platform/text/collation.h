#pragma once
// The locale-aware, case-sensitive text comparison by which the lists sort
// their rows: on Windows the system's own lstrcmpA (win32/collation_win32.cpp),
// on Linux a stand-in for it (icu/collation_icu.cpp).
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
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Negative when a sorts before b, 0 when they are equal, positive otherwise.
// A null pointer counts as the empty text.
int lstrcmpA(const char* a, const char* b);

// The positions of texts in the order lstrcmpA sorts them, equal texts in
// their given order. For a long list this is much faster than sorting with
// lstrcmpA, which weighs both texts again at every comparison.
std::vector<std::size_t> CollationOrder(const std::vector<std::string>& texts);

// The text's sort key: keys compare byte by byte (as unsigned chars, a key
// before any longer one it begins) as lstrcmpA compares the texts, save that
// texts lstrcmpA tells apart by their bytes alone have equal keys. Empty on
// Windows, where lstrcmpA itself decides: where keys are equal, compare the
// texts with lstrcmpA.
std::string CollationKey(std::string_view text);

// Puts texts in the order of CollationOrder as they are added: on Linux a
// thread of its own weighs them in batches meanwhile, so that little is
// left to do when the last one comes. That thread starts with the first
// batch, or at once with threadAtOnce: starting a thread waits while a
// library is being loaded on another thread (the dynamic loader holds a
// lock that thread creation takes), so a sorter made before such a load
// starts its thread at once.
//
//     CollationSorter sorter;
//     for (...) sorter.Add(path);
//     for (const std::size_t i : sorter.Order()) use(sorter.Text(i));
class CollationSorter {
public:
    explicit CollationSorter(bool threadAtOnce = true);
    ~CollationSorter();
    CollationSorter(const CollationSorter&) = delete;
    CollationSorter& operator=(const CollationSorter&) = delete;

    void Add(std::string text);
    std::size_t size() const { return size_; }
    // The positions of the texts added, in order; asked for once, after the
    // last Add.
    std::vector<std::size_t> Order();
    const std::string& Text(std::size_t i) const;

private:
    struct State;
    std::unique_ptr<State> state_;
    std::size_t size_ = 0;
};
