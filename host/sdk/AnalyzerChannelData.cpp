#include "host/sdk/AnalyzerChannelData.h"

#include <limits>

#include "host/model/Capture.h"
#include "host/model/EdgeStore.h"
#include "host/sdk/WorkerExit.h"

using host::WorkerExit;

AnalyzerChannelData::AnalyzerChannelData(const host::Capture& capture, U32 line,
                                         const std::atomic<bool>* stop,
                                         const host::CursorStart* start, host::SegmentEnd* end)
    : mCapture(capture),
      mEdges(capture.Edges(line)),
      mLine(line),
      mAttached(start == nullptr ? capture.AttachReader(line, mMark)
                                 : capture.AttachReaderAt(
                                       line, mMark, start->edge >> host::EdgeStore::kGroupBits)),
      mStop(stop),
      mSample(start == nullptr ? capture.FirstSample() : start->sample),
      mLevel(start == nullptr ? capture.InitialLevel(line) : start->level),
      mNextEdge(start == nullptr ? 0 : start->edge),
      mReader(mEdges, &mMark),
      mEnd(end) {
    // The transitions before the start in its group are published: a start is handed out
    // once the samples it lies in are.
    if (mAttached && mNextEdge > 0) mReader.Seek(mNextEdge);
}

AnalyzerChannelData::~AnalyzerChannelData() {
    Detach();
}

void AnalyzerChannelData::Detach() {
    if (!mAttached) return;
    mAttached = false;
    mCapture.DetachReader(mLine, mMark);
}

void AnalyzerChannelData::AddTransitionAtStart() {
    mLevel = Invert(mLevel);
    mNextKnown = false;
    mAddedAhead = true;
}

void AnalyzerChannelData::ThrowIfStopped() const {
    if (mStop != nullptr && mStop->load(std::memory_order_acquire)) {
        throw WorkerExit{WorkerExit::Reason::Stopped};
    }
}

void AnalyzerChannelData::EndOfData() const {
    ThrowIfStopped();
    throw WorkerExit{WorkerExit::Reason::EndOfData};
}

template <typename Ready>
bool AnalyzerChannelData::WaitUntil(Ready ready) {
    for (;;) {
        // Finished is read first: once finished, the counts read after it are final. The
        // writer publishes transitions before it declares their samples read, so every
        // transition inside the samples read is among those published.
        const bool finished = mCapture.Finished();
        mKnownSamples = mCapture.KnownSamples();
        mPublished = mEdges.Published();
        // A segment's end is set before anything past it is published: once the counts
        // show more, the end is seen, and the line ends there.
        bool at_segment_end = false;
        if (mEnd != nullptr) {
            const U64 last = mEnd->last_sample.load(std::memory_order_acquire);
            if (last != host::SegmentEnd::kOpen) {
                const U64 edges = mEnd->edges.load(std::memory_order_relaxed);
                if (mPublished > edges) mPublished = edges;
                if (mKnownSamples > last) {
                    mKnownSamples = last + 1;
                    at_segment_end = true;
                }
            }
        }
        if (ready()) return true;
        if (at_segment_end) {
            mEnd->reached.store(true, std::memory_order_release);
            return false;
        }
        if (finished) return false;
        ThrowIfStopped();
        mCapture.WaitForMore(mLine, mPublished, mKnownSamples, mStop);
    }
}

U64 AnalyzerChannelData::SkipGroupsThrough(U64 sample) {
    using host::EdgeStore;
    const U64 group = mNextEdge >> EdgeStore::kGroupBits;
    const U64 groups = (mPublished + EdgeStore::kGroupSize - 1) >> EdgeStore::kGroupBits;
    if (group + 1 >= groups || mEdges.GroupAt(group + 1).first > sample) return 0;
    // Galloping search for the last group that starts at or before `sample`, so a jump
    // costs O(log distance).
    U64 low = group + 1;  // starts at or before `sample`
    U64 step = 1;
    U64 high;  // starts after `sample`, or is past the published groups
    for (;;) {
        const U64 probe = low + step;
        if (probe >= groups || mEdges.GroupAt(probe).first > sample) {
            high = probe < groups ? probe : groups;
            break;
        }
        low = probe;
        step *= 2;
    }
    while (high - low > 1) {
        const U64 mid = low + (high - low) / 2;
        if (mEdges.GroupAt(mid).first <= sample) {
            low = mid;
        } else {
            high = mid;
        }
    }
    const U64 target = low << EdgeStore::kGroupBits;
    const U64 passed = target - mNextEdge;
    mNextEdge = target;
    mReader.Seek(target);
    return passed;
}

bool AnalyzerChannelData::EnsureEdge(U64 index) {
    if (index < mPublished) return true;
    return WaitUntil([&] { return index < mPublished; });
}

bool AnalyzerChannelData::EnsureSample(U64 sample) {
    if (sample < mKnownSamples) return true;
    return WaitUntil([&] { return sample < mKnownSamples; });
}

void AnalyzerChannelData::NeedNextEdge() {
    if (mAddedAhead) {
        // The added transition is the next one, before the line's first (mNextEdge): the
        // advance that follows counts mNextEdge up to that again, with the reader still
        // before the line's first.
        mAddedAhead = false;
        mNextSample = mSample;
        mNextKnown = true;
        --mNextEdge;
        return;
    }
    if (LoadNextEdge()) return;
    if (!EnsureEdge(mNextEdge)) EndOfData();
    LoadNextEdge();
}

U64 AnalyzerChannelData::SampleOfNextEdgeSlow() {
    if (mAddedAhead) return mSample;
    NeedNextEdge();
    return mNextSample;
}

U32 AnalyzerChannelData::AdvanceWithNextUnknown(U64 sample) {
    if (!mAddedAhead) return AdvancePastTransitions(sample);
    if (sample <= mSample) return 0;
    mAddedAhead = false;
    mLevel = Invert(mLevel);
    const U32 more = AdvancePastTransitions(sample);
    return more == std::numeric_limits<U32>::max() ? more : more + 1;
}

U32 AnalyzerChannelData::AdvancePastTransitions(U64 sample) {
    if (LoadNextEdge() && mNextSample > sample) {
        if (sample > mSample) mSample = sample;
        return 0;
    }
    if (sample <= mSample) return 0;
    if (sample >= mKnownSamples && !EnsureSample(sample)) EndOfData();

    // Short forward steps decode the next transitions one by one; far ones pass whole
    // groups at a time.
    U64 passed = 0;
    for (;;) {
        if (!mNextKnown) {
            if (mNextEdge >= mPublished) break;
            if ((mNextEdge & (host::EdgeStore::kGroupSize - 1)) == 0) {
                passed += SkipGroupsThrough(sample);
            }
            LoadNextEdge();
        }
        if (mNextSample > sample) break;
        ++mNextEdge;
        ++passed;
        mNextKnown = false;
    }
    if (passed & 1) mLevel = Invert(mLevel);
    mSample = sample;
    return passed > std::numeric_limits<U32>::max() ? std::numeric_limits<U32>::max()
                                                    : static_cast<U32>(passed);
}

bool AnalyzerChannelData::WouldTransitionSlow(U64 sample) {
    // Past the cursor's sample, the added transition lies within reach.
    if (mAddedAhead) return true;
    if (LoadNextEdge()) return mNextSample <= sample;
    // Either the next transition is published, or, when none is, there is none up to
    // `sample` once that far is read or the capture is finished.
    WaitUntil([&] { return mNextEdge < mPublished || sample < mKnownSamples; });
    return LoadNextEdge() && mNextSample <= sample;
}
