#include "block_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The place where a predicate turns true, found block by block, is the one
// a search of the whole sequence finds: empty, one block, and many blocks
// of the sizes splits and Assign leave, at every threshold.
TEST(BlockSequence, partitionPointFindsWhereThePredicateTurnsTrue)
{
    for (const int size : {0, 1, 1024, 1025, 5000}) {
        BlockSequence<int> sequence;
        std::vector<int> plain;
        for (int i = 0; i < size; ++i) {
            plain.push_back(2 * i);
            if (i % 2 == 0)
                sequence.push_back(2 * i);
        }
        // The odd ones inserted in between: blocks split where they grow.
        for (int i = 1; i < size; i += 2)
            sequence.insert(static_cast<std::size_t>(i), 2 * i);
        ASSERT_EQ(sequence.Flattened(), plain);
        for (int threshold = -1; threshold <= 2 * size + 1; ++threshold) {
            const auto turnsTrue = [&](int value) { return value >= threshold; };
            const auto expected =
                static_cast<std::size_t>(std::partition_point(plain.begin(), plain.end(), [&](int v) { return !turnsTrue(v); }) -
                                         plain.begin());
            ASSERT_EQ(sequence.PartitionPoint(turnsTrue), expected) << "size " << size << ", threshold " << threshold;
        }
    }
}

} // namespace
