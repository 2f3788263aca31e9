// A cursor over one captured line, as the worker sees it. Every operation moves from
// transition to transition: no operation visits samples one by one.
//
// End of data: when an operation needs what the capture does not hold (no further
// transition, a position past the last sample) the worker is ended from inside the
// operation. While the capture is still being read, such an operation waits for more.
#pragma once

#include <atomic>

#include "host/AnalyzerTypes.h"

namespace host {
class Capture;
class EdgeStore;
}  // namespace host

class AnalyzerChannelData {
public:
    // Host side: a cursor at sample 0 of `line`. `stop` is the worker's stop request.
    AnalyzerChannelData(const host::Capture& capture, U32 line, const std::atomic<bool>* stop);
    AnalyzerChannelData(const AnalyzerChannelData&) = delete;
    AnalyzerChannelData& operator=(const AnalyzerChannelData&) = delete;

    U64 GetSampleNumber() const { return mSample; }
    BitState GetBitState() const { return mLevel; }

    // Moves to the next sample at which the level changes.
    void AdvanceToNextEdge();
    // Moves forward to `sample` and returns the number of transitions passed (saturated).
    // A position at or before the current one leaves the cursor where it is.
    U32 AdvanceToAbsPosition(U64 sample);
    // The sample of the next level change, without moving.
    U64 GetSampleOfNextEdge();
    // True when the line changes level at some t with current < t <= sample; no move.
    bool WouldAdvancingToAbsPositionCauseTransition(U64 sample);

private:
    // Makes sure the transition with index `index` is known, waiting while the capture is
    // read; false when the capture ends before it.
    bool EnsureEdge(U64 index);
    // Makes sure every transition at or before `sample` is known; false when `sample` lies
    // past the end of the capture.
    bool EnsureSample(U64 sample);
    U64 EdgeAt(U64 index);
    [[noreturn]] void EndOfData() const;

    const host::Capture& mCapture;
    const host::EdgeStore& mEdges;
    U32 mLine;
    const std::atomic<bool>* mStop;
    U64 mSample = 0;
    BitState mLevel;
    U64 mNextEdge = 0;  // index of the first transition after mSample
    // Cached block of the edge store and what is known to be published.
    const U64* mBlock = nullptr;
    U64 mBlockIndex = ~U64{0};
    U64 mPublished = 0;
};
