#include "host/EdgeStore.h"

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
            mCodeBlocks.push_back(std::unique_ptr<U8[]>(new U8[kCodeBlockBytes]));
            mCode = mCodeBlocks.back().get();
            mCodeEnd = mCode + kCodeBlockBytes;
            mCodeBytes.fetch_add(kCodeBlockBytes, std::memory_order_relaxed);
        }
        mGroups.Slot(mWritten >> kGroupBits) = Group{sample, mCode};
    } else {
        PutVarint(sample - mLast, [this](U8 byte) { *mCode++ = byte; });
    }
    mLast = sample;
    ++mWritten;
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

U64 EdgeStore::CountThrough(U64 sample, U64 count) const {
    if (count == 0 || GroupAt(0).first > sample) return 0;
    // The last group whose first transition lies at or before `sample`.
    U64 lo = 0, hi = (count - 1) >> kGroupBits;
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

U64 EdgeStore::BytesUsed() const {
    return mGroups.BytesUsed() + mCodeBytes.load(std::memory_order_relaxed);
}

}  // namespace host
