// Transitions of one line, compactly: in groups of kGroupSize, each group holds its first
// sample whole and the distances from each transition to the next as varints (Varint.h: a
// distance below 128 samples takes one byte). Groups and codes live in blocks that do not
// move while they are in use, so readers keep valid addresses while the writer appends,
// and readers take no lock. Only the writer appends; readers read indexes below the
// published count.
//   transitions 100 130 400 ... -> group {first 100, codes 1E 8E 02 ...}
//
// What is kept is the store's Keeping: everything (the default: a capture that is drawn or
// walked again), only what lies ahead of the readers that announced themselves with a Mark
// (a decode, which reads each line once, forward), or nothing but the count (a line that no
// one reads). The writer releases what the keeping allows when it calls Release(), and
// reuses the blocks it released.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "host/model/AppendOnlyBlocks.h"
#include "host/model/Varint.h"
#include "host/types/AnalyzerTypes.h"

namespace host {

class EdgeStore {
    static constexpr std::size_t kCacheLine = 64;

  public:
    static constexpr unsigned kGroupBits = 6;
    static constexpr U64 kGroupSize = U64{1} << kGroupBits;
    // Transitions per block of group headers.
    static constexpr unsigned kBlockBits = 14;
    static constexpr U64 kBlockSize = U64{1} << kBlockBits;

    struct Group {
        U64 first;        // sample of the group's first transition
        const U8* codes;  // distances to the group's later transitions
    };

    enum class Keeping {
        All,           // every transition, for readers that may go anywhere
        AheadOfMarks,  // what lies at or after the group of the slowest mark
        CountOnly,     // nothing: the line is counted, never read
    };

    // A reader's position, published for the writer: the group it reads in. A reader
    // never goes back before it. Readers with a mark must start where nothing was released.
    class Mark {
      public:
        U64 Group() const { return mGroup.load(std::memory_order_acquire); }
        void Set(U64 group) { mGroup.store(group, std::memory_order_release); }

      private:
        std::atomic<U64> mGroup{0};
    };

    EdgeStore() = default;
    EdgeStore(const EdgeStore&) = delete;
    EdgeStore& operator=(const EdgeStore&) = delete;

    // Writer side. Samples must be strictly ascending; Append does not publish.
    void Append(U64 sample) {
        const U64 distance = sample - mLast;
        if ((mWritten & (kGroupSize - 1)) != 0 && distance < 0x80) {
            *mCode++ = static_cast<U8>(distance);
            mLast = sample;
            ++mWritten;
            return;
        }
        AppendSlow(sample);
    }
    // Appends `count` transitions at `offset + samples[i]`, as Append does one by one; the
    // writer's state stays in registers across the run, where Append's code store makes
    // the compiler reload it for every transition.
    void AppendRun(const U32* samples, std::size_t count, U64 offset);
    void Publish() { mPublished.store(mWritten, std::memory_order_release); }
    U64 Written() const { return mWritten; }
    // Last appended sample; only meaningful when Written() > 0.
    U64 Last() const { return mLast; }

    // Writer: gives back what the keeping allows to be released; the bytes then held by
    // transitions that are kept ahead of the marks (0 when the keeping is All).
    U64 Release();

    // Any thread. The keeping may change while the writer runs; a change from CountOnly
    // (or after a release) does not bring back what was released.
    void SetKeeping(Keeping keeping) { mKeeping.store(keeping, std::memory_order_relaxed); }
    Keeping GetKeeping() const { return mKeeping.load(std::memory_order_relaxed); }
    // Adds a reader's mark at group 0; false, and no mark added, when anything was
    // released already (the reader could not start at the first transition).
    bool Attach(Mark& mark) const { return AttachAt(mark, 0); }
    // Adds a mark at `group`; false, and no mark added, when that group was released.
    bool AttachAt(Mark& mark, U64 group) const;
    void Detach(Mark& mark) const;
    // Whether some reader has a mark on this store now, and whether one ever had.
    bool Marked() const;
    bool EverMarked() const;

    // Reader side.
    U64 Published() const { return mPublished.load(std::memory_order_acquire); }
    const Group& GroupAt(U64 group_index) const { return mGroups.At(group_index); }

    // Reads transitions in order, from any index below the published count.
    class Reader {
      public:
        // With a mark, the reader publishes there the group it reads in.
        explicit Reader(const EdgeStore& store, Mark* mark = nullptr)
            : mStore(&store), mMark(mark) {}
        // Index of the transition that Read() gives next.
        U64 Position() const { return mPosition; }
        // Moves to transition `index` (at most the published count); O(kGroupSize).
        void Seek(U64 index);
        // The sample of transition Position(), which must be below the published count;
        // moves to the next one.
        U64 Read() {
            if ((mPosition & (kGroupSize - 1)) == 0) {
                if (mMark != nullptr) mMark->Set(mPosition >> kGroupBits);
                const Group& group = mStore->GroupAt(mPosition >> kGroupBits);
                mSample = group.first;
                mCode = group.codes;
            } else {
                mSample += ReadVarint(mCode);
            }
            ++mPosition;
            return mSample;
        }
        // The sample of transition Position() without moving, when it is among the first
        // `published`, inside the group being read and coded in one byte (most are); false
        // otherwise, and then only Read() gives it.
        bool PeekShort(U64 published, U64& sample) const {
            if (mPosition >= published || (mPosition & (kGroupSize - 1)) == 0) return false;
            const U8 code = *mCode;
            if (code >= 0x80) return false;
            sample = mSample + code;
            return true;
        }
        // Moves past the transition that PeekShort gave as `sample` when `take` holds, and
        // stays otherwise; without a branch, for a caller whose `take` follows no pattern.
        void TakeShort(bool take, U64 sample) {
            const U64 mask = U64{0} - U64{take};
            mPosition += take;
            mCode += take;
            mSample ^= (mSample ^ sample) & mask;
        }

      private:
        const EdgeStore* mStore;
        Mark* mMark;
        U64 mPosition = 0;
        U64 mSample = 0;
        const U8* mCode = nullptr;
    };

    // Writer: how many of the transitions written lie at or before `sample`, found among
    // those not released; false when the answer lies among the released ones.
    bool CountWrittenThrough(U64 sample, U64& count) const;
    // Writer: the index of the first transition not released.
    U64 FirstKept() const { return mReleasedGroups.load(std::memory_order_relaxed) << kGroupBits; }

    // Any thread, for indexes below Published(); O(kGroupSize).
    U64 At(U64 index) const;
    // How many of the first `count` transitions (count at most Published()) lie at or
    // before `sample`; O(log count).
    U64 CountThrough(U64 sample, U64 count) const;

    // Bytes held, blocks kept for reuse included, for memory accounting; any thread.
    U64 BytesUsed() const;

  private:
    struct CodeBlock {
        std::unique_ptr<U8[]> bytes;
        U64 first_group;  // the first group whose codes lie in it
    };

    void AppendSlow(U64 sample);
    // How many of the first `count` transitions lie at or before `sample`, searched from
    // group `first_group`, whose first transition does.
    U64 CountInGroupsThrough(U64 sample, U64 first_group, U64 count) const;

    // What readers read and what the writer changes at every transition lie on cache
    // lines of their own, so that a reader does not stall on the writer's stores.
    AppendOnlyBlocks<Group, kBlockBits - kGroupBits> mGroups;
    alignas(kCacheLine) std::atomic<U64> mPublished{0};
    alignas(kCacheLine) U8* mCode = nullptr;  // writer's next code byte
    U8* mCodeEnd = nullptr;
    U64 mWritten = 0;
    U64 mLast = 0;
    std::deque<CodeBlock> mCodeBlocks;  // in use: the last one is being written
    std::vector<std::unique_ptr<U8[]>> mSpareCodeBlocks;
    std::atomic<U64> mCodeBytes{0};

    std::atomic<Keeping> mKeeping{Keeping::All};
    // Groups below this were released; set under mMarksMutex.
    std::atomic<U64> mReleasedGroups{0};
    mutable std::mutex mMarksMutex;
    mutable std::vector<Mark*> mMarks;
    mutable bool mEverMarked = false;
};

}  // namespace host
