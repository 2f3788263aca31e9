// The results store's frames, packed: a frame takes 20 bytes when its start lies within
// 2^32 samples after the first frame of its block, its length is below 2^32 samples and
// both data words fit 32 bits, which is every frame of an ordinary decode. A frame that
// does not fit is kept whole in a side column, and its packed form holds its index there.
//   {start 1'000'064, end 1'000'120, data 0x4C 0x80}, block base 1'000'000
//     -> {offset 64, length 56, 0x4C, 0x80}
//
// One writer adds frames; readers on any thread read indexes below a count the owner
// published after adding them.
#pragma once

#include "host/AnalyzerTypes.h"
#include "host/AppendOnlyBlocks.h"

namespace host {

class FrameColumn {
  public:
    // Writer: adds a frame and returns its index.
    U64 Add(const Frame& frame) {
        const U64 index = mAdded;
        if ((index & (kBlockSize - 1)) == 0) mBases.Slot(index >> kBlockBits) = frame.start_sample;
        const U64 base = mBases.At(index >> kBlockBits);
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

    // Any thread, below a published count.
    Frame At(U64 index) const {
        const Packed& packed = mPacked.At(index);
        if (packed.wide != 0) return mWide.At(packed.start_offset | (U64{packed.length} << 32));
        Frame frame;
        frame.start_sample = mBases.At(index >> kBlockBits) + packed.start_offset;
        frame.end_sample = frame.start_sample + packed.length;
        frame.data1 = packed.data1;
        frame.data2 = packed.data2;
        frame.type = packed.type;
        frame.flags = packed.flags;
        return frame;
    }

    U64 BytesUsed() const { return mPacked.BytesUsed() + mBases.BytesUsed() + mWide.BytesUsed(); }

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
    static constexpr unsigned kBlockBits = 12;
    static constexpr U64 kBlockSize = U64{1} << kBlockBits;
    static constexpr U64 kFits32 = U64{1} << 32;

    AppendOnlyBlocks<Packed, kBlockBits> mPacked;
    AppendOnlyBlocks<U64, 10> mBases;  // start of the first frame of each block
    AppendOnlyBlocks<Frame, 8> mWide;
    U64 mAdded = 0;
    U64 mWideCount = 0;
};

}  // namespace host
