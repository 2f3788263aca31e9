// Finds the transitions in a stream of binary samples (TransitionFinder over a buffer of
// its own): the bytes are read straight into the scanner's buffer (FreeSpace/Commit), and
// a sample split between two reads is kept for the next one.
#pragma once

#include <cstddef>
#include <vector>

#include "capture/TransitionFinder.h"
#include "host/model/Capture.h"
#include "host/types/AnalyzerTypes.h"

namespace capture {

class SampleScanner {
  public:
    static constexpr size_t kChunkBytes = size_t{1} << 20;

    // `bit_lines[b]` is the capture line of bit b, or -1; it has unitsize * 8 entries.
    SampleScanner(U32 unitsize, std::vector<int> bit_lines, size_t chunk_bytes = kChunkBytes);

    U8* FreeSpace() { return mData + mFill; }
    size_t FreeSize() const { return mCapacity - mFill; }
    // `size` bytes were written at FreeSpace().
    void Commit(size_t size) { mFill += size; }

    bool HasWholeSample() const { return mStarted || mFill >= mUnitsize; }
    // Levels of the lines at sample 0 (low when no whole sample has been loaded).
    std::vector<BitState> InitialLevels(U32 line_count) const;

    // Scans the whole samples loaded, adds their transitions to `capture`, and keeps the
    // bytes of a partial sample for the next Commit.
    void Scan(host::Capture& capture);

    U64 SampleCount() const { return mBase; }
    size_t PendingBytes() const { return mFill; }
    U32 Unitsize() const { return mUnitsize; }

  private:
    TransitionFinder mFinder;
    U32 mUnitsize;
    std::vector<U8> mBuffer;
    U8* mData;  // after one sample's room for the previous sample
    size_t mCapacity;
    size_t mFill = 0;
    U64 mBase = 0;  // samples scanned before mData
    U64 mFirst = 0;
    bool mStarted = false;
};

}  // namespace capture
