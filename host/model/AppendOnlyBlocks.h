// A sequence in fixed blocks, for one writer and any number of readers that read without a
// lock. Elements are only appended. Blocks at the front that no reader will read again may
// be released by the writer, which then reuses them for later elements, so a sequence that
// is read while it is written holds only what lies between its slowest reader and its
// writer; a sequence that nothing releases keeps everything.
//
// A block never moves while it holds elements, so an element's address stays valid until
// its block is released. Readers find a block through a directory of block pointers, a
// ring indexed by block number; the writer grows it by copying, and keeps the directories it
// outgrew until the end, so a reader holding an older one still reads valid pointers.
//
// The sequence does not say how much is readable: the owner publishes a count (a release
// store after the elements are written) and readers read below the count they acquired,
// and above what the owner released (which the owner learns from the readers' published
// positions, acquired before it releases).
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

#include "host/types/AnalyzerTypes.h"

namespace host {

template <typename T, unsigned kBlockBits>
class AppendOnlyBlocks {
  public:
    static constexpr U64 kBlockSize = U64{1} << kBlockBits;

    AppendOnlyBlocks() = default;
    AppendOnlyBlocks(const AppendOnlyBlocks&) = delete;
    AppendOnlyBlocks& operator=(const AppendOnlyBlocks&) = delete;

    // Writer: the slot of element `index`, which is at most one past the last slot handed
    // out (slots are taken in order) and not in a released block.
    T& Slot(U64 index) {
        const U64 block = index >> kBlockBits;
        if (block == mEndBlock) AddBlock();
        return mCurrent->slots[block & mCurrent->mask][index & (kBlockSize - 1)];
    }
    // Writer: the block holding `index`, for writers that fill a block at a time.
    T* BlockOf(U64 index) {
        Slot(index);
        return mCurrent->slots[(index >> kBlockBits) & mCurrent->mask];
    }
    // Writer: the blocks that lie wholly below element `index` will not be read again; they
    // are kept for reuse.
    void ReleaseBelow(U64 index) {
        const U64 below = index >> kBlockBits;
        while (mFirstBlock < mEndBlock && mFirstBlock < below) {
            mSpare.push_back(std::move(mLive.front()));
            mLive.pop_front();
            ++mFirstBlock;
        }
    }
    // Writer: the first element not released.
    U64 FirstKept() const { return mFirstBlock << kBlockBits; }
    // Writer: bytes of the blocks that hold elements not released.
    U64 BytesHeld() const { return mLive.size() * sizeof(T) * kBlockSize; }

    // Any thread, for an index below a count it acquired from the owner and not released.
    const T& At(U64 index) const {
        const Directory* directory = mDirectory.load(std::memory_order_acquire);
        return directory->slots[(index >> kBlockBits) & directory->mask][index & (kBlockSize - 1)];
    }
    const T* Block(U64 block_index) const {
        const Directory* directory = mDirectory.load(std::memory_order_acquire);
        return directory->slots[block_index & directory->mask];
    }

    // Any thread: bytes held, released blocks kept for reuse included.
    U64 BytesUsed() const { return mBytes.load(std::memory_order_relaxed); }

  private:
    // On a cache line of its own: readers load it for every element, and a neighbour on
    // the heap that the writer changes would take the line from them each time.
    struct alignas(64) Directory {
        U64 mask;  // capacity - 1; the capacity is a power of two
        std::unique_ptr<T*[]> slots;
    };

    void AddBlock() {
        const U64 live = mEndBlock - mFirstBlock;
        if (mCurrent == nullptr || live == mCurrent->mask + 1) Grow(live == 0 ? 16 : live * 2);
        std::unique_ptr<T[]> block;
        if (mSpare.empty()) {
            // Uninitialised: every element is written before it is published.
            block.reset(new T[kBlockSize]);
            mBytes.fetch_add(kBlockSize * sizeof(T), std::memory_order_relaxed);
        } else {
            block = std::move(mSpare.back());
            mSpare.pop_back();
        }
        // Readers do not look at this slot before the owner publishes a count inside it;
        // the slot's previous block was released, so no reader reads it any more.
        mCurrent->slots[mEndBlock & mCurrent->mask] = block.get();
        mLive.push_back(std::move(block));
        ++mEndBlock;
    }

    void Grow(U64 capacity) {
        auto grown = std::make_unique<Directory>();
        grown->mask = capacity - 1;
        grown->slots = std::make_unique<T*[]>(capacity);
        for (U64 block = mFirstBlock; block < mEndBlock; ++block) {
            grown->slots[block & grown->mask] = mLive[block - mFirstBlock].get();
        }
        mCurrent = grown.get();
        mDirectory.store(mCurrent, std::memory_order_release);
        mDirectories.push_back(std::move(grown));
        mBytes.fetch_add(capacity * sizeof(T*), std::memory_order_relaxed);
    }

    // Writer side.
    std::deque<std::unique_ptr<T[]>> mLive;  // blocks mFirstBlock .. mEndBlock - 1
    std::vector<std::unique_ptr<T[]>> mSpare;
    U64 mFirstBlock = 0;
    U64 mEndBlock = 0;
    Directory* mCurrent = nullptr;
    std::vector<std::unique_ptr<Directory>> mDirectories;  // the last one is current

    std::atomic<const Directory*> mDirectory{nullptr};
    std::atomic<U64> mBytes{0};
};

}  // namespace host
