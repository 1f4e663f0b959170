#include "block_sequence.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Against a plain vector: inserts and erases at random places, enough of
// them that blocks split and empty blocks go, then a sort's way out and back.
TEST(BlockSequence, keepsTheOrderOfAPlainVectorThroughInsertsErasesAndSplits)
{
    BlockSequence<int> sequence;
    std::vector<int> expected;
    std::mt19937 random(11);
    const auto check = [&] {
        ASSERT_EQ(sequence.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(sequence[i], expected[i]) << i;
    };
    for (int step = 0; step < 12000; ++step) {
        const bool erase = !expected.empty() && random() % 3 == 0;
        if (erase) {
            const std::size_t at = random() % expected.size();
            sequence.erase(at);
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            const std::size_t at = random() % (expected.size() + 1);
            sequence.insert(at, step);
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), step);
        }
        if (step % 1000 == 0)
            check();
    }
    check();
    EXPECT_EQ(sequence.Flattened(), expected);

    // Emptied from the front, the back and the middle.
    while (!expected.empty()) {
        const std::size_t at = expected.size() % 3 == 0 ? 0 : expected.size() % 3 == 1 ? expected.size() - 1 : expected.size() / 2;
        sequence.erase(at);
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
    }
    check();
    sequence.push_back(7);
    EXPECT_EQ(sequence.Flattened(), std::vector<int>{7});

    std::vector<int> many(5000);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<int>(i);
    sequence.Assign(many);
    expected = many;
    check();
    sequence.insert(2500, -1);
    expected.insert(expected.begin() + 2500, -1);
    check();
}

} // namespace
