// A cursor over one captured line, as the worker sees it. Every operation moves from
// transition to transition: no operation visits samples one by one.
//
// End of data: when an operation needs what the capture does not hold (no further
// transition, a position past the last sample) the worker is ended from inside the
// operation. While the capture is still being read, such an operation waits for more.
//
// A cursor publishes how far it has come on its line (EdgeStore::Mark), so that a capture
// that keeps only what lies ahead of its cursors can release the rest; it never goes back.
#pragma once

#include <atomic>
#include <limits>

#include "host/model/Capture.h"
#include "host/model/EdgeStore.h"
#include "host/model/Segment.h"
#include "host/types/AnalyzerTypes.h"

class AnalyzerChannelData {
  public:
    // Host side: a cursor on `line` at the capture's first sample (0 unless it has bounds),
    // or at `start`. `stop` is the worker's stop request. With `end`, the line ends for
    // this cursor at the segment end that it gives, once that is set.
    AnalyzerChannelData(const host::Capture& capture, U32 line, const std::atomic<bool>* stop,
                        const host::CursorStart* start = nullptr, host::SegmentEnd* end = nullptr);
    ~AnalyzerChannelData();
    AnalyzerChannelData(const AnalyzerChannelData&) = delete;
    AnalyzerChannelData& operator=(const AnalyzerChannelData&) = delete;

    // Host side: false when the capture no longer holds the line's first transitions (a
    // cursor made after the line was released), so the cursor cannot be used.
    bool Readable() const { return mAttached; }
    // Host side: the cursor is not used any more; the capture no longer keeps transitions
    // for it.
    void Detach();
    // Host side, before the worker uses the cursor: presents the line as if it changed to
    // its level at the first sample on that very sample. The cursor then reads the other
    // level there, and its next transition is one added at the first sample, before the
    // line's own: AdvanceToNextEdge takes it (staying on that sample), GetSampleOfNextEdge
    // gives that sample, and WouldAdvancingToAbsPositionCauseTransition and
    // AdvanceToAbsPosition count it for any later sample (never for that sample itself, at
    // or before which the cursor does not move). A decoder that waits for ENABLE to become
    // active thus begins a period there.
    void AddTransitionAtStart();

    U64 GetSampleNumber() const { return mSample; }
    BitState GetBitState() const { return mLevel; }

    // What needs only the next transition, once it is decoded, is done inline: a decoder
    // asks several times for every clock edge.

    // Moves to the next sample at which the level changes, and decodes the transition after
    // it when that is already read.
    void AdvanceToNextEdge() {
        if (!mNextKnown) NeedNextEdge();
        mSample = mNextSample;
        mLevel = Invert(mLevel);
        ++mNextEdge;
        mNextKnown = false;
        LoadNextEdge();
    }
    // Moves forward to `sample` and returns the number of transitions passed (saturated).
    // A position at or before the current one leaves the cursor where it is.
    U32 AdvanceToAbsPosition(U64 sample) {
        if (!mNextKnown) return AdvanceWithNextUnknown(sample);
        // A data line moved to each clock edge passes its next transition or not as the
        // data go, which no branch predicts: when the transition after it is at hand and
        // lies beyond `sample`, both outcomes are taken without a branch on which it is.
        U64 after;
        if (mReader.PeekShort(mPublished, after)) {
            const bool pass = mNextSample <= sample;
            if (!pass | (after > sample)) {
                const U64 mask = U64{0} - U64{pass};
                mLevel = static_cast<BitState>(mLevel ^ U32{pass});
                mNextEdge += pass;
                mNextSample ^= (mNextSample ^ after) & mask;
                mReader.TakeShort(pass, after);
                mSample = sample > mSample ? sample : mSample;
                return pass;
            }
        }
        if (mNextSample > sample) {
            // Nothing is passed, and `sample` lies inside the capture (before that transition).
            if (sample > mSample) mSample = sample;
            return 0;
        }
        // The next transition is passed. A data line moved to each clock edge most often
        // passes just that one: the one after it, when read, lies beyond `sample`.
        mLevel = Invert(mLevel);
        ++mNextEdge;
        mNextKnown = false;
        if (LoadNextEdge() && mNextSample > sample) {
            mSample = sample;
            return 1;
        }
        const U32 more = AdvancePastTransitions(sample);
        return more == std::numeric_limits<U32>::max() ? more : more + 1;
    }
    // The sample of the next level change, without moving.
    U64 GetSampleOfNextEdge() {
        if (!mNextKnown) return SampleOfNextEdgeSlow();
        return mNextSample;
    }
    // True when the line changes level at some t with current < t <= sample; no move.
    bool WouldAdvancingToAbsPositionCauseTransition(U64 sample) {
        if (sample <= mSample) return false;
        if (mNextKnown) return mNextSample <= sample;
        return WouldTransitionSlow(sample);
    }

  private:
    // AdvanceToAbsPosition where the next transition is not decoded yet, or is the added
    // one.
    U32 AdvanceWithNextUnknown(U64 sample);
    U32 AdvancePastTransitions(U64 sample);
    bool WouldTransitionSlow(U64 sample);
    U64 SampleOfNextEdgeSlow();
    // Decodes the next transition, waiting for it while the capture is read; ends the
    // worker when the capture has no further transition. With the added transition still
    // ahead, makes it the next one, for AdvanceToNextEdge to take.
    void NeedNextEdge();
    // Makes sure the transition with index `index` is known, waiting while the capture is
    // read; false when the capture ends before it.
    bool EnsureEdge(U64 index);
    // Makes sure every transition at or before `sample` is known; false when `sample` lies
    // past the end of the capture.
    bool EnsureSample(U64 sample);
    // Decodes the sample of transition mNextEdge if it is published and not yet decoded;
    // true when mNextSample holds it.
    bool LoadNextEdge() {
        if (mNextKnown) return true;
        if (mNextEdge >= mPublished) return false;
        mNextSample = mReader.Read();
        mNextKnown = true;
        return true;
    }
    // Passes whole groups of transitions that lie at or before `sample`, from a cursor at
    // the start of a group; returns how many it passed.
    U64 SkipGroupsThrough(U64 sample);
    // Takes the capture's counts afresh until `ready()` holds, waiting for the writer in
    // between; false when the capture is finished without it. Throws when the worker is
    // asked to stop.
    template <typename Ready>
    bool WaitUntil(Ready ready);
    void ThrowIfStopped() const;
    [[noreturn]] void EndOfData() const;

    const host::Capture& mCapture;
    const host::EdgeStore& mEdges;
    U32 mLine;
    host::EdgeStore::Mark mMark;
    bool mAttached;
    const std::atomic<bool>* mStop;
    U64 mSample = 0;
    BitState mLevel;
    U64 mNextEdge;  // index of the first transition after mSample
    // Sample of transition mNextEdge, once decoded; the reader then stands after it.
    U64 mNextSample = 0;
    bool mNextKnown = false;
    host::EdgeStore::Reader mReader;
    host::SegmentEnd* mEnd;
    U64 mPublished = 0;     // transitions known to be published
    U64 mKnownSamples = 0;  // samples known to be read when mPublished was last taken
    // The transition added at the first sample (AddTransitionAtStart) is still ahead. The
    // next transition is then never known, so that only the paths for an unknown one,
    // off the inline ones, look at this.
    bool mAddedAhead = false;
};
