// The results store's frames, packed: a frame takes 20 bytes when its start lies within
// 2^32 samples after the first frame of its block, its length is below 2^32 samples and
// both data words fit 32 bits, which is every frame of an ordinary decode. A frame that
// does not fit is kept whole in a side column, and its packed form holds its index there.
//   {start 1'000'064, end 1'000'120, data 0x4C 0x80}, block base 1'000'000
//     -> {offset 64, length 56, 0x4C, 0x80}
//
// One writer adds frames; readers on any thread read indexes below a count the owner
// published after adding them, and at or after what the writer released (ReleaseBelow).
#pragma once

#include "host/model/AppendOnlyBlocks.h"
#include "host/types/AnalyzerTypes.h"

namespace host {

class FrameColumn {
  public:
    // Frames are packed, and released, a block at a time.
    static constexpr unsigned kBlockBits = 12;
    static constexpr U64 kBlockSize = U64{1} << kBlockBits;

    // Writer: adds a frame and returns its index.
    U64 Add(const Frame& frame) {
        const U64 index = mAdded;
        if ((index & (kBlockSize - 1)) == 0) {
            mBase = frame.start_sample;
            mStarts.Slot(index >> kBlockBits) = {mBase, mWideCount};
        }
        const U64 base = mBase;
        Packed& packed = mPacked.Slot(index);
        packed.type = frame.type;
        packed.flags = frame.flags;
        if (frame.start_sample >= base && frame.start_sample - base < kFits32 &&
            frame.end_sample >= frame.start_sample &&
            frame.end_sample - frame.start_sample < kFits32 && frame.data1 < kFits32 &&
            frame.data2 < kFits32) {
            packed.start_offset = static_cast<U32>(frame.start_sample - base);
            packed.length = static_cast<U32>(frame.end_sample - frame.start_sample);
            packed.data1 = static_cast<U32>(frame.data1);
            packed.data2 = static_cast<U32>(frame.data2);
            packed.wide = 0;
        } else {
            mWide.Slot(mWideCount) = frame;
            packed.start_offset = static_cast<U32>(mWideCount);
            packed.length = static_cast<U32>(mWideCount >> 32);
            packed.data1 = packed.data2 = 0;
            packed.wide = 1;
            ++mWideCount;
        }
        return mAdded++;
    }
    // Writer: frames added so far.
    U64 Added() const { return mAdded; }
    // Writer: the blocks of frames wholly below `index` will not be read again.
    void ReleaseBelow(U64 index) {
        const U64 block = index >> kBlockBits;
        if (block == 0 || block > (mAdded - 1) >> kBlockBits) return;
        mWide.ReleaseBelow(mStarts.At(block).first_wide);
        mPacked.ReleaseBelow(block << kBlockBits);
        mStarts.ReleaseBelow(block);
    }

    // Any thread, below a published count.
    Frame At(U64 index) const {
        const Packed& packed = mPacked.At(index);
        if (packed.wide != 0) return mWide.At(packed.start_offset | (U64{packed.length} << 32));
        Frame frame;
        frame.start_sample = mStarts.At(index >> kBlockBits).base + packed.start_offset;
        frame.end_sample = frame.start_sample + packed.length;
        frame.data1 = packed.data1;
        frame.data2 = packed.data2;
        frame.type = packed.type;
        frame.flags = packed.flags;
        return frame;
    }

    // Any thread, below a published count: asks the processor to fetch the frame's packed
    // form ahead of its reading (a reader that follows the writer finds it in the writer's
    // cache otherwise, at the cost of a miss).
    void Prefetch(U64 index) const { __builtin_prefetch(&mPacked.At(index)); }

    U64 BytesUsed() const { return mPacked.BytesUsed() + mStarts.BytesUsed() + mWide.BytesUsed(); }

  private:
    struct Packed {
        U32 start_offset;
        U32 length;
        U32 data1;
        U32 data2;
        U8 type;
        U8 flags;
        U8 wide;
    };
    // Where a block of frames starts.
    struct BlockStart {
        U64 base;        // start of its first frame
        U64 first_wide;  // index of its first frame kept whole, if any
    };
    static constexpr U64 kFits32 = U64{1} << 32;

    AppendOnlyBlocks<Packed, kBlockBits> mPacked;
    AppendOnlyBlocks<BlockStart, 8> mStarts;
    AppendOnlyBlocks<Frame, 8> mWide;
    U64 mAdded = 0;
    U64 mWideCount = 0;
    U64 mBase = 0;  // the writer's current block's base
};

}  // namespace host
