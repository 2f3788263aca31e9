/*
 * Passes sample blocks between two threads under one mutex, counting samples rather than blocks
 * against the bound; Push refuses instead of waiting, and Pop waits up to a time limit.
 */
#include "acquire/SampleQueue.h"

namespace acquire {

bool SampleQueue::Push(std::vector<U8>& block) {
    const U64 samples = block.size() / mUnitsize;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // With a bound of 1000 and 900 queued, 100 samples fit and 101 are refused.
        if (mQueued + samples > mBound) return false;
        mQueued += samples;
        mBlocks.push_back(std::move(block));
    }
    mArrived.notify_one();
    return true;
}

void SampleQueue::Close() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mClosed = true;
    }
    mArrived.notify_all();
}

SampleQueue::Taken SampleQueue::Pop(std::vector<U8>& block, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mMutex);
    mArrived.wait_for(lock, wait, [this] { return !mBlocks.empty() || mClosed; });
    // Blocks queued before Close are still handed out; Ended comes only after them.
    if (mBlocks.empty()) return mClosed ? Taken::Ended : Taken::None;
    block = std::move(mBlocks.front());
    mBlocks.pop_front();
    // Divides as Push does, so the count returns to zero when the queue empties.
    mQueued -= block.size() / mUnitsize;
    return Taken::Block;
}

}  // namespace acquire
