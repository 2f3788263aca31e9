#include "capture/SampleScanner.h"

#include <cstring>

namespace capture {

SampleScanner::SampleScanner(U32 unitsize, std::vector<int> bit_lines, size_t chunk_bytes)
    : mFinder(unitsize, std::move(bit_lines)), mUnitsize(unitsize) {
    // Whole samples only, so that a chunk read never splits more than one.
    mCapacity = chunk_bytes < mUnitsize ? mUnitsize : chunk_bytes;
    mBuffer.resize(mUnitsize + mCapacity);
    mData = mBuffer.data() + mUnitsize;
}

std::vector<BitState> SampleScanner::InitialLevels(U32 line_count) const {
    if (!HasWholeSample()) return std::vector<BitState>(line_count, BIT_LOW);
    return mFinder.Levels(mStarted ? mFirst : mFinder.Load(mData), line_count);
}

void SampleScanner::Scan(host::Capture& capture) {
    if (!mStarted) {
        if (mFill < mUnitsize) return;
        // Sample 0 is compared with itself: it holds the initial levels, no transition.
        std::memcpy(mBuffer.data(), mData, mUnitsize);
        mFirst = mFinder.Load(mData);
        mStarted = true;
    }
    const size_t samples = mFill / mUnitsize;
    const size_t bytes = samples * mUnitsize;
    mFinder.Scan(mData, samples, mBase, capture);
    if (samples > 0) {
        std::memcpy(mBuffer.data(), mData + bytes - mUnitsize, mUnitsize);
        std::memmove(mData, mData + bytes, mFill - bytes);
        mFill -= bytes;
        mBase += samples;
    }
}

}  // namespace capture
