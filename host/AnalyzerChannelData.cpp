/*
 * Walks one line of a capture by its stored transition positions, keeping the current sample, the
 * level there and the index of the next transition in step. Moves first make sure the needed data
 * is published, waiting while the capture is still being read, and then look positions up through
 * a one-block cache. A stop request or the end of the data leaves by throwing WorkerExit, before
 * the cursor has changed.
 */
#include "host/AnalyzerChannelData.h"

#include <limits>

#include "host/Capture.h"
#include "host/WorkerExit.h"

using host::WorkerExit;

AnalyzerChannelData::AnalyzerChannelData(const host::Capture& capture, U32 line,
                                         const std::atomic<bool>* stop)
    : mCapture(capture),
      mEdges(capture.Edges(line)),
      mLine(line),
      mStop(stop),
      mLevel(capture.InitialLevel(line)) {}

// A pending stop request wins over the end of the data, so a worker that meets both reports
// Stopped.
void AnalyzerChannelData::EndOfData() const {
    if (mStop != nullptr && mStop->load(std::memory_order_acquire)) {
        throw WorkerExit{WorkerExit::Reason::Stopped};
    }
    throw WorkerExit{WorkerExit::Reason::EndOfData};
}

// Valid only for an index below mPublished. The block pointer is kept between calls, so a block
// must stay in place while later transitions are appended.
U64 AnalyzerChannelData::EdgeAt(U64 index) {
    const U64 block = index >> host::EdgeStore::kBlockBits;
    if (block != mBlockIndex) {
        mBlock = mEdges.Block(block);
        mBlockIndex = block;
    }
    return mBlock[index & (host::EdgeStore::kBlockSize - 1)];
}

bool AnalyzerChannelData::EnsureEdge(U64 index) {
    for (;;) {
        // Transitions already seen as published need no look at the shared state.
        if (index < mPublished) return true;
        // Finished is read before the published count: once finished, the count is final.
        const bool finished = mCapture.Finished();
        mPublished = mEdges.Published();
        if (index < mPublished) return true;
        if (finished) return false;
        if (mStop != nullptr && mStop->load(std::memory_order_acquire)) {
            throw WorkerExit{WorkerExit::Reason::Stopped};
        }
        mCapture.WaitForMore(mLine, mPublished, mCapture.KnownSamples(), mStop);
    }
}

bool AnalyzerChannelData::EnsureSample(U64 sample) {
    for (;;) {
        const bool finished = mCapture.Finished();
        // The writer publishes transitions before it declares their samples read.
        const U64 known = mCapture.KnownSamples();
        mPublished = mEdges.Published();
        // `known` is a count: 100 covers samples 0 to 99. Reading it before the published count
        // means that count includes every transition in those samples; the other order could miss
        // one.
        if (known > sample) return true;
        if (finished) return false;
        if (mStop != nullptr && mStop->load(std::memory_order_acquire)) {
            throw WorkerExit{WorkerExit::Reason::Stopped};
        }
        mCapture.WaitForMore(mLine, mPublished, known, mStop);
    }
}

void AnalyzerChannelData::AdvanceToNextEdge() {
    if (!EnsureEdge(mNextEdge)) EndOfData();
    mSample = EdgeAt(mNextEdge);
    mLevel = Invert(mLevel);
    ++mNextEdge;
}

U64 AnalyzerChannelData::GetSampleOfNextEdge() {
    if (!EnsureEdge(mNextEdge)) EndOfData();
    return EdgeAt(mNextEdge);
}

U32 AnalyzerChannelData::AdvanceToAbsPosition(U64 sample) {
    if (sample <= mSample) return 0;
    if (!EnsureSample(sample)) EndOfData();

    // Index of the first transition after `sample`: a galloping search from the next
    // transition, so short forward steps cost O(1) and far ones O(log distance).
    U64 first_after = mNextEdge;
    // Example: next index 10, with 15 the last transition at or before `sample`. Probes 11 and 13
    // pass, 17 does not, so the halving searches 14 to 17 and ends at 16: six passed, level
    // unchanged.
    if (first_after < mPublished && EdgeAt(first_after) <= sample) {
        U64 low = first_after;  // known to be <= sample
        U64 step = 1;
        U64 high;
        for (;;) {
            const U64 probe = low + step;
            if (probe >= mPublished || EdgeAt(probe) > sample) {
                high = probe < mPublished ? probe : mPublished;
                break;
            }
            low = probe;
            step *= 2;
        }
        // First index in (low, high] whose transition lies after `sample`.
        U64 lo = low + 1, hi = high;
        while (lo < hi) {
            const U64 mid = lo + (hi - lo) / 2;
            if (EdgeAt(mid) <= sample) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        first_after = lo;
    }
    const U64 passed = first_after - mNextEdge;
    // Only positions are stored, so the level follows from parity: an odd number of transitions
    // flips it.
    if (passed & 1) mLevel = Invert(mLevel);
    mNextEdge = first_after;
    mSample = sample;
    return passed > std::numeric_limits<U32>::max() ? std::numeric_limits<U32>::max()
                                                    : static_cast<U32>(passed);
}

// Unlike the moves, this answers false at the end of the capture instead of ending the worker;
// only a stop request throws here.
bool AnalyzerChannelData::WouldAdvancingToAbsPositionCauseTransition(U64 sample) {
    if (sample <= mSample) return false;
    for (;;) {
        if (mNextEdge < mPublished) return EdgeAt(mNextEdge) <= sample;
        const bool finished = mCapture.Finished();
        const U64 known = mCapture.KnownSamples();
        mPublished = mEdges.Published();
        if (mNextEdge < mPublished) continue;
        // No transition is known after the cursor: none up to `sample` if that far is read.
        if (known > sample || finished) return false;
        if (mStop != nullptr && mStop->load(std::memory_order_acquire)) {
            throw WorkerExit{WorkerExit::Reason::Stopped};
        }
        mCapture.WaitForMore(mLine, mPublished, known, mStop);
    }
}
