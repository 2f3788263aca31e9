// An append-only sequence in fixed blocks, for one writer and any number of readers that
// read without a lock. Blocks never move, so an element's address stays valid; the block
// directory grows by copying, and the directories it outgrew are kept until the end, so a
// reader holding an older one still reads valid pointers.
//
// The sequence does not say how much is readable: the owner publishes a count (a release
// store after the elements are written) and readers read below the count they acquired.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "host/AnalyzerTypes.h"

namespace host {

template <typename T, unsigned kBlockBits>
class AppendOnlyBlocks {
  public:
    static constexpr U64 kBlockSize = U64{1} << kBlockBits;

    AppendOnlyBlocks() = default;
    AppendOnlyBlocks(const AppendOnlyBlocks&) = delete;
    AppendOnlyBlocks& operator=(const AppendOnlyBlocks&) = delete;

    // Writer: the slot of element `index`, which is at most one past the last slot handed
    // out (slots are taken in order).
    T& Slot(U64 index) {
        const U64 block = index >> kBlockBits;
        if (block == mBlocks.size()) AddBlock();
        return mBlocks[block][index & (kBlockSize - 1)];
    }
    // Writer: the block holding `index`, for writers that fill a block at a time.
    T* BlockOf(U64 index) {
        Slot(index);
        return mBlocks[index >> kBlockBits].get();
    }

    // Any thread, for an index below a count it acquired from the owner.
    const T& At(U64 index) const {
        const T* const* directory = mDirectory.load(std::memory_order_acquire);
        return directory[index >> kBlockBits][index & (kBlockSize - 1)];
    }
    const T* Block(U64 block_index) const {
        return mDirectory.load(std::memory_order_acquire)[block_index];
    }

    // Any thread: bytes held.
    U64 BytesUsed() const { return mBytes.load(std::memory_order_relaxed); }

  private:
    struct Directory {
        std::unique_ptr<const T*[]> pointers;
        U64 capacity;
    };

    void AddBlock() {
        const U64 count = mBlocks.size();
        if (mDirectories.empty() || mDirectories.back().capacity == count) {
            const U64 capacity = count == 0 ? 16 : count * 2;
            auto pointers = std::make_unique<const T*[]>(capacity);
            for (U64 i = 0; i < count; ++i) pointers[i] = mBlocks[i].get();
            mDirectory.store(pointers.get(), std::memory_order_release);
            mDirectories.push_back({std::move(pointers), capacity});
            mBytes.fetch_add(capacity * sizeof(T*), std::memory_order_relaxed);
        }
        // Uninitialised: every element is written before it is published.
        mBlocks.push_back(std::unique_ptr<T[]>(new T[kBlockSize]));
        mBytes.fetch_add(kBlockSize * sizeof(T), std::memory_order_relaxed);
        // Readers do not look at this entry before the owner publishes a count inside it.
        mDirectories.back().pointers[count] = mBlocks.back().get();
    }

    std::vector<std::unique_ptr<T[]>> mBlocks;
    std::vector<Directory> mDirectories;  // the last one is current
    std::atomic<const T* const*> mDirectory{nullptr};
    std::atomic<U64> mBytes{0};
};

}  // namespace host
