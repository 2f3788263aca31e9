// A byte stream for one writer, read below a length the owner publishes: the results
// store keeps each line's marker codes in one. Bytes live in blocks that never move, so a
// reader on another thread reads without a lock.
#pragma once

#include "host/model/AppendOnlyBlocks.h"
#include "host/types/AnalyzerTypes.h"

namespace host {

class ByteColumn {
  public:
    void Put(U8 byte) {
        if (mNext == mEnd) {
            mNext = mBytes.BlockOf(mSize);
            mEnd = mNext + Bytes::kBlockSize;
        }
        *mNext++ = byte;
        ++mSize;
    }
    U64 Size() const { return mSize; }
    // Any thread, below a length published after the bytes were put.
    U8 At(U64 index) const { return mBytes.At(index); }
    U64 BytesUsed() const { return mBytes.BytesUsed(); }

  private:
    using Bytes = AppendOnlyBlocks<U8, 14>;
    Bytes mBytes;
    U8* mNext = nullptr;
    U8* mEnd = nullptr;
    U64 mSize = 0;
};

}  // namespace host
