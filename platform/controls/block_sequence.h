#pragma once
// A sequence kept in blocks of a few hundred to a couple of thousand
// elements, so that an element put in or taken out at any place moves the
// elements of one block only, not every element after it: a sorted list of
// 100,000 rows that grows one row at a time would otherwise move some
// 5,000,000,000 pointers. An element is found by its place in a few steps.
//
//     BlockSequence<Row*> rows;
//     rows.insert(0, row);      // at any place from 0 to size()
//     Row* first = rows[0];
//     rows.erase(0);
//     std::size_t at = rows.PartitionPoint([&](Row* r) { return Less(row, r); });

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

template <typename T>
class BlockSequence {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // i < size()
    const T& operator[](std::size_t i) const
    {
        const std::size_t b = BlockOf(i);
        return blocks_[b][i - starts_[b]];
    }

    // i < size()
    T& operator[](std::size_t i)
    {
        const std::size_t b = BlockOf(i);
        return blocks_[b][i - starts_[b]];
    }

    // The first place whose element satisfies pred, size() if none does, for
    // a pred that is false up to some place and true from there on. The
    // blocks are searched by their last elements first, then one block:
    // the elements read in the first search are the same every time.
    template <typename Pred>
    std::size_t PartitionPoint(Pred pred) const
    {
        const auto block = std::partition_point(blocks_.begin(), blocks_.end(),
                                                [&](const std::vector<T>& b) { return !pred(b.back()); });
        if (block == blocks_.end())
            return size_;
        const auto in = std::partition_point(block->begin(), block->end(), [&](const T& e) { return !pred(e); });
        const auto b = static_cast<std::size_t>(block - blocks_.begin());
        return starts_[b] + static_cast<std::size_t>(in - block->begin());
    }

    // i <= size()
    void insert(std::size_t i, T value)
    {
        if (blocks_.empty()) {
            blocks_.emplace_back();
            starts_.push_back(0);
        }
        const std::size_t b = i == size_ ? blocks_.size() - 1 : BlockOf(i);
        std::vector<T>& block = blocks_[b];
        block.insert(block.begin() + static_cast<std::ptrdiff_t>(i - starts_[b]), std::move(value));
        ++size_;
        for (std::size_t later = b + 1; later < starts_.size(); ++later)
            ++starts_[later];
        if (block.size() > 2 * blockSize)
            Split(b);
    }

    // i < size()
    void erase(std::size_t i)
    {
        const std::size_t b = BlockOf(i);
        std::vector<T>& block = blocks_[b];
        block.erase(block.begin() + static_cast<std::ptrdiff_t>(i - starts_[b]));
        --size_;
        for (std::size_t later = b + 1; later < starts_.size(); ++later)
            --starts_[later];
        if (block.empty()) {
            blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
            starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(b));
        }
    }

    void push_back(T value) { insert(size_, std::move(value)); }

    void clear()
    {
        blocks_.clear();
        starts_.clear();
        size_ = 0;
    }

    // Every element, in order, as one vector.
    std::vector<T> Flattened() const
    {
        std::vector<T> all;
        all.reserve(size_);
        for (const std::vector<T>& block : blocks_)
            all.insert(all.end(), block.begin(), block.end());
        return all;
    }

    // Replaces the elements with all's, in its order.
    void Assign(const std::vector<T>& all)
    {
        clear();
        for (std::size_t at = 0; at < all.size(); at += blockSize) {
            const std::size_t end = std::min(all.size(), at + blockSize);
            blocks_.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                                 all.begin() + static_cast<std::ptrdiff_t>(end));
            starts_.push_back(at);
        }
        size_ = all.size();
    }

private:
    static constexpr std::size_t blockSize = 1024;

    // The block holding element i < size().
    std::size_t BlockOf(std::size_t i) const
    {
        return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), i) - starts_.begin()) - 1;
    }

    void Split(std::size_t b)
    {
        std::vector<T>& block = blocks_[b];
        const std::size_t half = block.size() / 2;
        std::vector<T> second(std::make_move_iterator(block.begin() + static_cast<std::ptrdiff_t>(half)),
                              std::make_move_iterator(block.end()));
        block.erase(block.begin() + static_cast<std::ptrdiff_t>(half), block.end());
        const std::size_t secondStart = starts_[b] + half;
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(second));
        starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(b + 1), secondStart);
    }

    std::vector<std::vector<T>> blocks_;
    std::vector<std::size_t> starts_; // the place of each block's first element
    std::size_t size_ = 0;
};
