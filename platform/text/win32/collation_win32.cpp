// The list order on the platform's own comparison.

#include "collation.h"

#include "windows_bridge.h"

#include <algorithm>
#include <cstring>
#include <numeric>

int lstrcmpA(const char* a, const char* b)
{
    const char* left = a ? a : "";
    const char* right = b ? b : "";
    // The platform finds some different texts equal; the bytes decide
    // between them, so each distinct path keeps one place.
    const int order = win32::CompareTextA(left, right);
    return order != 0 ? order : std::strcmp(left, right);
}

std::vector<std::size_t> CollationOrder(const std::vector<std::string>& texts)
{
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return lstrcmpA(texts[a].c_str(), texts[b].c_str()) < 0; });
    return order;
}

// The platform's comparison weighs both texts at each comparison: the texts
// are sorted once they are all in.
struct CollationSorter::State {
    std::vector<std::string> texts;
};

CollationSorter::CollationSorter(bool /*threadAtOnce*/) : state_(std::make_unique<State>()) {}

CollationSorter::~CollationSorter() = default;

void CollationSorter::Add(std::string text)
{
    state_->texts.push_back(std::move(text));
    ++size_;
}

const std::string& CollationSorter::Text(std::size_t i) const
{
    return state_->texts[i];
}

std::vector<std::size_t> CollationSorter::Order()
{
    return CollationOrder(state_->texts);
}

std::string CollationKey(std::string_view)
{
    return {}; // lstrcmpA decides
}
