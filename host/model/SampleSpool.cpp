#include "host/model/SampleSpool.h"

#include <algorithm>

#include "host/model/Varint.h"

namespace host {

namespace {

// A tagged item codes as (distance << 4) | tag; a tag of 15 or more, or a distance too
// wide for that, as the escape 15, the distance and the tag byte.
constexpr U64 kEscape = 15;
constexpr U64 kWidestPacked = (U64{1} << 60) - 1;
// The longest item: the escape, a ten-byte distance and the tag.
constexpr std::size_t kLongestItem = 12;

// Calls take(sample, tag) for the items coded from `code` on, the first distance counted
// from `sample`, while it returns true; how many it took.
template <typename Take>
U64 WalkItems(const U8* code, U64 sample, bool tagged, U64 count, Take take) {
    for (U64 i = 0; i < count; ++i) {
        U64 value = ReadVarint(code);
        U8 tag = 0;
        if (tagged) {
            if ((value & 15) == kEscape) {
                value = ReadVarint(code);
                tag = *code++;
            } else {
                tag = static_cast<U8>(value & 15);
                value >>= 4;
            }
        }
        sample += value;
        if (!take(sample, tag, i)) return i;
    }
    return count;
}

}  // namespace

SampleSpool::SampleSpool(std::shared_ptr<SpoolFile> file, bool tagged)
    : mFile(std::move(file)), mTagged(tagged) {}

void SampleSpool::Append(U64 sample, U8 tag) {
    const U64 slot = mWritten & (kBlockSize - 1);
    if (slot == 0) {
        mFilling = std::make_shared<Decoded>();
        std::lock_guard<std::mutex> lock(mMutex);
        mOpen.push_back(mFilling);
    }
    mFilling->samples[slot] = sample;
    mFilling->tags[slot] = mTagged ? tag : 0;
    ++mWritten;
    if (slot == kBlockSize - 1) CloseBlock();
}

void SampleSpool::CloseBlock() {
    const Decoded& block = *mFilling;
    const U64 span = block.samples[kBlockSize - 1] - block.samples[0];
    Entry entry{block.samples[0], mCoded.size(), 0,
                span < kWideSpan ? static_cast<U32>(span) : kWideSpan};
    const auto put = [this](U8 byte) { mCoded.push_back(byte); };
    U64 previous = entry.first;
    for (std::size_t i = 0; i < kBlockSize; ++i) {
        const U64 distance = block.samples[i] - previous;
        previous = block.samples[i];
        if (!mTagged) {
            PutVarint(distance, put);
        } else if (block.tags[i] < kEscape && distance <= (kWidestPacked >> 4)) {
            PutVarint((distance << 4) | block.tags[i], put);
        } else {
            PutVarint(kEscape, put);
            PutVarint(distance, put);
            put(block.tags[i]);
        }
    }
    entry.bytes = static_cast<U32>(mCoded.size() - entry.offset);
    mCodedEntries.push_back(entry);
    mFilling.reset();
    if (mCodedEntries.size() == kOpenBlocks) WriteOut();
}

void SampleSpool::WriteOut() {
    const U64 base = mFile->Append(mCoded.data(), mCoded.size());
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (Entry& entry : mCodedEntries) {
            entry.offset += base;
            mIndex.Slot(mWrittenBlocks++) = entry;
        }
        mOpen.erase(mOpen.begin(),
                    mOpen.begin() + static_cast<std::ptrdiff_t>(mCodedEntries.size()));
    }
    mCoded.clear();
    mCodedEntries.clear();
}

U64 SampleSpool::BytesUsed() const {
    U64 bytes = mIndex.BytesUsed() + kOpenBlocks * kBlockSize * kLongestItem;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        bytes += mOpen.size() * sizeof(Decoded);
    }
    std::lock_guard<std::mutex> lock(mCacheMutex);
    for (const CacheSlot& slot : mCache) {
        if (slot.decoded) bytes += sizeof(Decoded);
    }
    return bytes;
}

void SampleSpool::Decode(const Entry& entry, Decoded& decoded) const {
    std::array<U8, kBlockSize * kLongestItem> coded;
    mFile->Read(entry.offset, coded.data(), entry.bytes);
    WalkItems(coded.data(), entry.first, mTagged, kBlockSize, [&](U64 sample, U8 tag, U64 i) {
        decoded.samples[i] = sample;
        decoded.tags[i] = tag;
        return true;
    });
}

U64 SampleSpool::CountInBlock(const Entry& entry, U64 sample, bool through, Item& next) const {
    std::array<U8, kBlockSize * kLongestItem> coded;
    mFile->Read(entry.offset, coded.data(), entry.bytes);
    return WalkItems(coded.data(), entry.first, mTagged, kBlockSize, [&](U64 item, U8 tag, U64) {
        next = Item{item, tag};
        return through ? item <= sample : item < sample;
    });
}

std::shared_ptr<const SampleSpool::Decoded> SampleSpool::Cached(U64 block) const {
    std::lock_guard<std::mutex> lock(mCacheMutex);
    for (CacheSlot& slot : mCache) {
        if (slot.block == block) {
            slot.used = ++mCacheClock;
            return slot.decoded;
        }
    }
    return nullptr;
}

std::shared_ptr<const SampleSpool::Decoded> SampleSpool::Load(U64 block) const {
    if (std::shared_ptr<const Decoded> cached = Cached(block)) return cached;
    // Not value-initialised: every item is decoded into it.
    std::shared_ptr<Decoded> decoded(new Decoded);
    Decode(mIndex.At(block), *decoded);
    std::lock_guard<std::mutex> lock(mCacheMutex);
    CacheSlot* oldest = &mCache[0];
    for (CacheSlot& slot : mCache) {
        if (slot.block == block) return slot.decoded;  // another reader was first
        if (slot.used < oldest->used) oldest = &slot;
    }
    *oldest = CacheSlot{block, ++mCacheClock, decoded};
    return decoded;
}

SampleSpool::Reader::Reader(const SampleSpool& spool) : mSpool(&spool) {
    std::lock_guard<std::mutex> lock(spool.mMutex);
    mCount = spool.mCommitted.load(std::memory_order_acquire);
    mWrittenBlocks = spool.mWrittenBlocks;
    // The blocks that hold committed items (those past them only begun).
    const U64 blocks = (mCount + kBlockSize - 1) >> kBlockBits;
    if (blocks > mWrittenBlocks) {
        mOpen.assign(spool.mOpen.begin(),
                     spool.mOpen.begin() + static_cast<std::ptrdiff_t>(blocks - mWrittenBlocks));
    }
}

const SampleSpool::Decoded& SampleSpool::Reader::Block(U64 block) {
    if (block != mCurrentBlock) {
        mCurrent = block < mWrittenBlocks ? mSpool->Load(block) : mOpen[block - mWrittenBlocks];
        mCurrentBlock = block;
    }
    return *mCurrent;
}

SampleSpool::Item SampleSpool::Reader::At(U64 index) {
    if (index == mNextIndex) return mNext;
    const Decoded& block = Block(index >> kBlockBits);
    const std::size_t i = index & (kBlockSize - 1);
    return Item{block.samples[i], block.tags[i]};
}

U64 SampleSpool::Reader::CountWhere(U64 sample, bool through) {
    if (mCount == 0) return 0;
    const U64 blocks = (mCount + kBlockSize - 1) >> kBlockBits;
    const auto first = [&](U64 block) {
        return block < mWrittenBlocks ? mSpool->mIndex.At(block).first
                                      : mOpen[block - mWrittenBlocks]->samples[0];
    };
    // Whether the block begins past what is counted; false up to some block, true after.
    const auto past = [&](U64 block) {
        return through ? first(block) > sample : first(block) >= sample;
    };
    // The first block past it: galloping on from the block of the previous search, which
    // finds the next column's block in a few steps; else a binary search before it.
    U64 lo = 0, hi = blocks;
    if (mHint < blocks) {
        if (past(mHint)) {
            hi = mHint;
        } else {
            lo = mHint + 1;
            for (U64 step = 1; lo + step - 1 < hi; step *= 2) {
                if (past(lo + step - 1)) {
                    hi = lo + step - 1;
                    break;
                }
                lo += step;
            }
        }
    }
    while (lo < hi) {
        const U64 mid = lo + (hi - lo) / 2;
        if (past(mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    if (lo == 0) return 0;
    const U64 block = lo - 1;
    mHint = block;
    const U64 begin = block << kBlockBits;
    const U64 size = std::min(kBlockSize, mCount - begin);
    if (block < mWrittenBlocks && block != mCurrentBlock) {
        const Entry& entry = mSpool->mIndex.At(block);
        // Past the block's last item: counted without reading the block.
        const U64 last = entry.first + entry.span;
        if (entry.span != kWideSpan && (through ? last <= sample : last < sample)) {
            return std::min(mCount, begin + kBlockSize);
        }
        // A block that no reader decoded lately is read only as far as the count goes, the
        // first time; a second count in it decodes it whole, for the counts after.
        if (std::shared_ptr<const Decoded> cached = mSpool->Cached(block)) {
            mCurrent = std::move(cached);
            mCurrentBlock = block;
        } else if (block != mPartlyRead) {
            mPartlyRead = block;
            const U64 counted = begin + mSpool->CountInBlock(entry, sample, through, mNext);
            mNextIndex = counted < begin + kBlockSize ? counted : ~U64{0};
            return std::min(mCount, counted);
        }
    }
    const Decoded& items = Block(block);
    const U64* end = items.samples.data() + size;
    const U64* at = through ? std::upper_bound(items.samples.data(), end, sample)
                            : std::lower_bound(items.samples.data(), end, sample);
    return begin + static_cast<U64>(at - items.samples.data());
}

}  // namespace host
