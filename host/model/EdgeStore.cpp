#include "host/model/EdgeStore.h"

#include <algorithm>
#include <limits>

namespace host {

namespace {

// Bytes of each block of distance codes. A group's codes never straddle two blocks.
constexpr std::size_t kCodeBlockBytes = std::size_t{1} << 16;
// The longest code of one distance (64 bits, seven a byte) and of a whole group.
constexpr std::size_t kMaxCodeBytes = 10;
constexpr std::size_t kMaxGroupCodeBytes = (EdgeStore::kGroupSize - 1) * kMaxCodeBytes;

}  // namespace

void EdgeStore::AppendSlow(U64 sample) {
    if ((mWritten & (kGroupSize - 1)) == 0) {
        if (static_cast<std::size_t>(mCodeEnd - mCode) < kMaxGroupCodeBytes) {
            std::unique_ptr<U8[]> block;
            if (mSpareCodeBlocks.empty()) {
                block.reset(new U8[kCodeBlockBytes]);
                mCodeBytes.fetch_add(kCodeBlockBytes, std::memory_order_relaxed);
            } else {
                block = std::move(mSpareCodeBlocks.back());
                mSpareCodeBlocks.pop_back();
            }
            mCode = block.get();
            mCodeEnd = mCode + kCodeBlockBytes;
            mCodeBlocks.push_back({std::move(block), mWritten >> kGroupBits});
        }
        mGroups.Slot(mWritten >> kGroupBits) = Group{sample, mCode};
    } else {
        PutVarint(sample - mLast, [this](U8 byte) { *mCode++ = byte; });
    }
    mLast = sample;
    ++mWritten;
}

void EdgeStore::AppendRun(const U32* samples, std::size_t count, U64 offset) {
    std::size_t i = 0;
    while (i < count) {
        // The rest of the group being written, where a distance below 128 is one byte.
        const std::size_t in_group = mWritten & (kGroupSize - 1);
        if (in_group == 0) {
            AppendSlow(offset + samples[i++]);
            continue;
        }
        const std::size_t room = std::min<std::size_t>(count - i, kGroupSize - in_group);
        U8* const code = mCode;
        U64 last = mLast;
        std::size_t taken = 0;
        for (; taken < room; ++taken) {
            const U64 sample = offset + samples[i + taken];
            const U64 distance = sample - last;
            if (distance >= 0x80) break;
            code[taken] = static_cast<U8>(distance);
            last = sample;
        }
        mCode = code + taken;
        mLast = last;
        mWritten += taken;
        i += taken;
        if (taken < room) AppendSlow(offset + samples[i++]);
    }
}

void EdgeStore::Reader::Seek(U64 index) {
    mPosition = index & ~(kGroupSize - 1);
    while (mPosition < index) Read();
}

U64 EdgeStore::At(U64 index) const {
    Reader reader(*this);
    reader.Seek(index);
    return reader.Read();
}

U64 EdgeStore::CountInGroupsThrough(U64 sample, U64 first_group, U64 count) const {
    // The last group from `first_group` on whose first transition lies at or before
    // `sample`; the first one does.
    U64 lo = first_group, hi = (count - 1) >> kGroupBits;
    while (lo < hi) {
        const U64 mid = lo + (hi - lo + 1) / 2;
        if (GroupAt(mid).first <= sample) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    Reader reader(*this);
    reader.Seek(lo << kGroupBits);
    while (reader.Position() < count) {
        const U64 position = reader.Position();
        if (reader.Read() > sample) return position;
    }
    return count;
}

U64 EdgeStore::CountThrough(U64 sample, U64 count) const {
    if (count == 0 || GroupAt(0).first > sample) return 0;
    return CountInGroupsThrough(sample, 0, count);
}

bool EdgeStore::CountWrittenThrough(U64 sample, U64& count) const {
    const U64 first_group = mReleasedGroups.load(std::memory_order_relaxed);
    if (mWritten == 0) {
        count = 0;
        return true;
    }
    // Nothing kept, or the answer lies before what is: only a store with nothing released
    // answers then.
    if (first_group << kGroupBits >= mWritten || GroupAt(first_group).first > sample) {
        count = first_group << kGroupBits;
        return first_group == 0;
    }
    count = CountInGroupsThrough(sample, first_group, mWritten);
    return true;
}

U64 EdgeStore::Release() {
    const Keeping keeping = GetKeeping();
    if (keeping == Keeping::All) return 0;
    U64 below = 0;
    {
        // Decided under the lock that Attach takes, so that a reader either comes before
        // the decision (and holds it back) or finds that something was released.
        std::lock_guard<std::mutex> lock(mMarksMutex);
        // The group being written stays, with its code block.
        below = mWritten >> kGroupBits;
        if (keeping == Keeping::AheadOfMarks) {
            // Without a reader nothing is released: its readers may not have come yet.
            if (mMarks.empty()) below = 0;
            for (const Mark* mark : mMarks) below = std::min(below, mark->Group());
        }
        if (below <= mReleasedGroups.load(std::memory_order_relaxed)) below = 0;
        if (below > 0) mReleasedGroups.store(below, std::memory_order_relaxed);
    }
    if (below > 0) {
        mGroups.ReleaseBelow(below);
        while (mCodeBlocks.size() > 1 && mCodeBlocks[1].first_group <= below) {
            mSpareCodeBlocks.push_back(std::move(mCodeBlocks.front().bytes));
            mCodeBlocks.pop_front();
        }
    }
    if (keeping == Keeping::CountOnly) return 0;
    return mGroups.BytesHeld() + mCodeBlocks.size() * kCodeBlockBytes;
}

bool EdgeStore::AttachAt(Mark& mark, U64 group) const {
    std::lock_guard<std::mutex> lock(mMarksMutex);
    // Read under the lock that Release takes to find the marks, so a release that did not
    // see this mark was done before it.
    if (mReleasedGroups.load(std::memory_order_relaxed) > group) return false;
    if (GetKeeping() == Keeping::CountOnly) return false;
    mark.Set(group);
    mMarks.push_back(&mark);
    mEverMarked = true;
    return true;
}

void EdgeStore::Detach(Mark& mark) const {
    std::lock_guard<std::mutex> lock(mMarksMutex);
    mMarks.erase(std::remove(mMarks.begin(), mMarks.end(), &mark), mMarks.end());
}

bool EdgeStore::Marked() const {
    std::lock_guard<std::mutex> lock(mMarksMutex);
    return !mMarks.empty();
}

bool EdgeStore::EverMarked() const {
    std::lock_guard<std::mutex> lock(mMarksMutex);
    return mEverMarked;
}

U64 EdgeStore::BytesUsed() const {
    return mGroups.BytesUsed() + mCodeBytes.load(std::memory_order_relaxed);
}

}  // namespace host
