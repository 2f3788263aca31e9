// The samples between libsigrok's thread, which must never wait, and the capture's writer,
// which waits for the decoder: blocks of whole samples, up to a bound. A block that would
// pass the bound is refused, and the acquisition stops there.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "host/types/AnalyzerTypes.h"

namespace acquire {

class SampleQueue {
  public:
    SampleQueue(U64 bound_samples, U32 unitsize) : mBound(bound_samples), mUnitsize(unitsize) {}

    U32 Unitsize() const { return mUnitsize; }
    U64 Bound() const { return mBound; }

    // Takes a block of whole samples; false, leaving it, when the samples queued with it
    // would be more than the bound.
    bool Push(std::vector<U8>& block);
    // No more blocks will come.
    void Close();

    enum class Taken { Block, None, Ended };
    // The oldest block; None when none came within `wait`; Ended once closed and empty.
    Taken Pop(std::vector<U8>& block, std::chrono::milliseconds wait);

  private:
    const U64 mBound;
    const U32 mUnitsize;
    std::mutex mMutex;
    std::condition_variable mArrived;
    std::deque<std::vector<U8>> mBlocks;
    U64 mQueued = 0;  // samples
    bool mClosed = false;
};

}  // namespace acquire
