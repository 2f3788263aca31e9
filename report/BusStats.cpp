#include "report/BusStats.h"

#include <limits>
#include <stdexcept>
#include <utility>

#include "host/model/Capture.h"
#include "host/types/FrameFlags.h"

namespace report {

namespace {

// Marks a reader's place on a line; the store must still hold its first transition.
void AttachAtStart(const host::EdgeStore& edges, host::EdgeStore::Mark& mark) {
    if (!edges.Attach(mark)) {
        throw std::logic_error("the capture let go of transitions before the figures began");
    }
}

// Reads a line's next transition into `pending` when it holds none and one is published.
void Refill(host::EdgeStore::Reader& reader, U64 published, U64& pending, U64 none) {
    if (pending == none && reader.Position() < published) pending = reader.Read();
}

}  // namespace

BusStats::BusStats(const host::Capture& capture, const BusSetup& setup, Listener listener,
                   Gathering gathering)
    : mCapture(capture),
      mSetup(setup),
      mListener(std::move(listener)),
      mGathering(gathering),
      mClock(capture.Edges(setup.clock), &mClockMark),
      mClockLevel(capture.InitialLevel(setup.clock)),
      mSamplingLevel(setup.trailing_edge ? setup.clock_idle : Invert(setup.clock_idle)),
      mFirst(capture.FirstSample()),
      mPeriodStart(mFirst) {
    AttachAtStart(capture.Edges(setup.clock), mClockMark);
    if (mSetup.enable) {
        AttachAtStart(capture.Edges(*mSetup.enable), mEnableMark);
        mEnable.emplace(capture.Edges(*mSetup.enable), &mEnableMark);
        mEnableActive = capture.InitialLevel(*mSetup.enable) == mSetup.enable_active;
        mBeganActive = mEnableActive;
        mPeriodCutAtStart = mEnableActive;
        // A period under way at the first sample is skipped, unless the analyzer is shown
        // ENABLE becoming active there: then it is a period as any other.
        mInStartPeriod = mEnableActive && !mSetup.enable_at_start;
        if (mEnableActive && mSetup.enable_at_start) {
            ++mPeriodsBegun;
            mStartAway = capture.InitialLevel(setup.clock) != setup.clock_idle;
        }
    }
}

BusStats::~BusStats() {
    StopWalking();
}

void BusStats::StopWalking() {
    if (!mWalking) return;
    mWalking = false;
    mCapture.Edges(mSetup.clock).Detach(mClockMark);
    if (mSetup.enable) mCapture.Edges(*mSetup.enable).Detach(mEnableMark);
}

void BusStats::Notify(BusEvent event, U64 sample) {
    if (mListener) mListener(event, sample);
}

void BusStats::AddFrame(const Frame& frame) {
    ++mFrames;
    mFrame = frame;
    // The pause between two words is not a clock period, so spacing starts afresh with each frame.
    mLastSamplingEdge = kNoEdge;
    if (!CarriesData(frame)) {
        mInDataFrame = false;
        if (mSkipped.count++ == 0) {
            mSkipped.first = frame.start_sample;
            Notify(BusEvent::SkippedPeriod, frame.start_sample);
        }
    } else {
        mInDataFrame = true;
        ++mDataFrames;
        // With ENABLE in use, busy time is summed from its periods in OnEnableEdge instead; adding
        // both would count the words twice.
        if (!mSetup.enable) mBusy += frame.end_sample - frame.start_sample;
    }
    if (!mWalking) return;
    WalkThrough(frame.end_sample);
    mInDataFrame = false;
    if (mGathering == Gathering::Warnings && mDataFrames > 0 && !mInStartPeriod) StopWalking();
}

void BusStats::CountDataFrames(U64 count) {
    mFrames += count;
    mDataFrames += count;
}

void BusStats::EndOfCapture() {
    if (mEnded) return;
    mEnded = true;
    mInDataFrame = false;
    if (mWalking) WalkThrough(std::numeric_limits<U64>::max());
    mSampleCount = mCapture.SampleCount() - mFirst;
    if (mSetup.enable) {
        // Every change to the active level begins a period; the one under way at the first
        // sample counts when it is decoded.
        const U64 changes = mCapture.Edges(*mSetup.enable).Published();
        mTestedPeriods = mBeganActive ? changes / 2 : (changes + 1) / 2;
        if (mBeganActive && mSetup.enable_at_start) ++mTestedPeriods;
    }
    const U64 end = mCapture.SampleCount();
    if (mEnableActive && end > mPeriodStart) mBusy += end - mPeriodStart;
}

// An edge that was read but lies past `sample` stays pending for the next walk. kNoEdge is the
// largest U64, so with no ENABLE edge pending, or ENABLE unused, clock edges run on up to the
// limit. With clock edges at 100 and 108 and an ENABLE edge at 108, the order is clock 100, ENABLE
// 108, clock 108.
void BusStats::WalkThrough(U64 sample) {
    // What is published now; a later walk sees what is published by then.
    const U64 clock_published = mCapture.Edges(mSetup.clock).Published();
    const U64 enable_published = mEnable ? mCapture.Edges(*mSetup.enable).Published() : 0;
    for (;;) {
        Refill(mClock, clock_published, mPendingClock, kNoEdge);
        if (mEnable) Refill(*mEnable, enable_published, mPendingEnable, kNoEdge);
        // The clock's edges before ENABLE's next one, in a run; at a shared sample ENABLE's
        // edge comes first.
        while (mPendingClock != kNoEdge && mPendingClock <= sample &&
               mPendingClock < mPendingEnable) {
            OnClockEdge(mPendingClock);
            mPendingClock = kNoEdge;
            Refill(mClock, clock_published, mPendingClock, kNoEdge);
        }
        if (mPendingEnable == kNoEdge || mPendingEnable > sample) return;
        OnEnableEdge(mPendingEnable);
        mPendingEnable = kNoEdge;
    }
}

void BusStats::OnEnableEdge(U64 sample) {
    mEnableActive = !mEnableActive;
    if (mEnableActive) {
        ++mPeriodsBegun;
        mPeriodStart = sample;
        return;
    }
    mBusy += sample - mPeriodStart;
    if (mInStartPeriod) {
        mInStartPeriod = false;
        if (mStartPeriod) mStartPeriod->ends_at = sample;
    }
    // The period under way at the first sample does not lie wholly inside the capture,
    // whether or not it is decoded.
    if (mPeriodCutAtStart) {
        mPeriodCutAtStart = false;
    } else {
        mPeriods.Add(sample - mPeriodStart);
    }
}

void BusStats::OnClockEdge(U64 sample) {
    mClockLevel = Invert(mClockLevel);
    ++mAllClockEdges;
    const bool sampling = mClockLevel == mSamplingLevel;
    // No upper bound is needed: WalkThrough stops at the frame's end, and AddFrame then clears the
    // flag.
    if (mInDataFrame && sample >= mFrame.start_sample) {
        // Inside a word, the common case: ENABLE is active there, if it is in use.
        if (mEnable) ++mClockEdgesInPeriods;
        if (sampling) {
            if (mLastSamplingEdge != kNoEdge) mSpacing.Add(sample - mLastSamplingEdge);
            mLastSamplingEdge = sample;
        }
        return;
    }
    if (mEnableActive && mInStartPeriod) {
        // Equality holds once, at the edge that completes a word's worth: with 8 bits, the eighth
        // sampling edge creates the record and notifies, and the ninth only raises its count to 9.
        if (sampling && ++mStartSamplingEdges == mSetup.bits) {
            mStartPeriod.emplace();
            Notify(BusEvent::StartInsidePeriod, mFirst);
        }
        if (mStartPeriod) mStartPeriod->sampling_edges = mStartSamplingEdges;
    } else if (mEnableActive) {
        const bool in_skipped = (mFrame.flags & kFrameNoDataFlag) != 0 &&
                                sample >= mFrame.start_sample && sample <= mFrame.end_sample;
        if (!in_skipped) ++mClockEdgesInPeriods;
    } else if (mEnable) {
        ++mClockEdgesOutside;
    }
}

NothingCause BusStats::WhyNothing() const {
    if (mDataFrames > 0) return NothingCause::Decoded;
    if (!mSetup.enable) {
        return mAllClockEdges == 0 ? NothingCause::NoClockEdges : NothingCause::TooFewClockEdges;
    }
    if (mPeriodsBegun == 0) return NothingCause::EnableNeverActive;
    if (mStartAway && mSkipped.count == 0) return NothingCause::StartPeriodNeverEnds;
    if (mSkipped.count >= mPeriodsBegun) return NothingCause::EveryPeriodSkipped;
    // Traffic keeps its clock inside the active periods: the other way round, the polarity
    // is likely the wrong one.
    if (mClockEdgesInPeriods < mClockEdgesOutside || mClockEdgesInPeriods == 0) {
        return NothingCause::ClockOutsidePeriods;
    }
    return NothingCause::TooFewClockEdges;
}

}  // namespace report
