#pragma once
// Sort keys kept one after another in large chunks. A sorted list that puts
// a row in place among many compares some twenty keys: kept here they lie
// close together, where keys kept with their rows lie scattered over the
// heap among the rows' other data, and reading them costs more than
// comparing them.
//
//     KeyStore keys;
//     std::string_view kept = keys.Add(CollationKey(text)); // valid until Clear
//     keys.Release(kept.size());                             // no longer used
//     if (keys.WantsCompacting())
//         ... Add every key still used to a new store, which replaces this one ...

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

class KeyStore {
public:
    std::string_view Add(std::string_view key)
    {
        if (key.empty())
            return {};
        live_ += key.size();
        if (chunks_.empty())
            NewChunk();
        if (key.size() > chunkSize / 4) {
            // A long key gets a chunk of its own, before the one being filled.
            auto own = std::make_unique_for_overwrite<char[]>(key.size());
            std::memcpy(own.get(), key.data(), key.size());
            const char* at = own.get();
            chunks_.insert(chunks_.end() - 1, std::move(own));
            return {at, key.size()};
        }
        if (used_ + key.size() > chunkSize)
            NewChunk();
        char* at = chunks_.back().get() + used_;
        std::memcpy(at, key.data(), key.size());
        used_ += key.size();
        return {at, key.size()};
    }

    // A key added before is no longer used.
    void Release(std::size_t bytes)
    {
        bytes = std::min(bytes, live_);
        live_ -= bytes;
        unused_ += bytes;
    }

    // More bytes unused than used, and enough of them to be worth copying
    // the used ones.
    bool WantsCompacting() const { return unused_ > live_ && unused_ > chunkSize; }

    void Clear()
    {
        chunks_.clear();
        used_ = live_ = unused_ = 0;
    }

private:
    static constexpr std::size_t chunkSize = 256 * 1024;

    void NewChunk()
    {
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(chunkSize));
        used_ = 0;
    }

    std::vector<std::unique_ptr<char[]>> chunks_;
    std::size_t used_ = 0; // of the last chunk
    std::size_t live_ = 0;
    std::size_t unused_ = 0;
};
