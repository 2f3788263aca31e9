// The figures of one decode, gathered from what the analyzer commits and from the capture's
// CLOCK and ENABLE lines, without decoding a word again: what was not decoded and why
// (the warnings), and what the decode found (the summary).
//
// In:  the committed frames in order (AddFrame), then EndOfCapture once the capture is
//      complete. Each frame walks the CLOCK and ENABLE lines up to its end, so the figures
//      can be gathered after the decode or while it runs; a listener hears the first event
//      of each kind as it is seen.
// Out: counts and the first sample of each kind of event, a histogram of the spacing of
//      the sampling edges within words, one of the ENABLE periods' lengths, and the time
//      with ENABLE active or covered by words. Memory does not grow with the capture.
//
// Example: 8-bit words, ENABLE active low, low from sample 0 to 120 with 16 clock edges
// in it (8 of them sampling edges), later periods at 400 and 900, the one at 900 with the
// clock away from idle (an error frame 900..1000 with flags 0x81):
// StartInside() {sampling_edges 8, ends_at 120},
// SkippedPeriods() {count 1, first 900}.
#pragma once

#include <functional>
#include <optional>

#include "host/model/EdgeStore.h"
#include "host/types/AnalyzerTypes.h"
#include "host/types/FrameFlags.h"
#include "report/BusSetup.h"
#include "report/Histogram.h"

namespace host {
class Capture;
}

namespace report {

// A kind of event that leaves words undecoded.
enum class BusEvent {
    StartInsidePeriod,  // the capture begins inside an ENABLE-active period
    SkippedPeriod,      // a period began with the clock away from its idle level
};

struct EventCount {
    U64 count = 0;
    U64 first = 0;  // sample of the first; meaningful when count > 0
};

// The ENABLE period that is already active at sample 0, when it holds at least a word's
// worth of sampling edges: a word may have been sent there. (A capture that begins a few
// bits into a word leaves fewer, and nothing whole is lost.) None when that period is
// decoded (BusSetup::enable_at_start).
struct StartPeriod {
    U64 sampling_edges = 0;
    std::optional<U64> ends_at;  // none: ENABLE stays active to the capture's end
};

// Why nothing was decoded, as far as the lines tell.
enum class NothingCause {
    Decoded,            // something was decoded
    NoClockEdges,       // without ENABLE: the clock never changes
    EnableNeverActive,  // ENABLE never becomes active (after sample 0)
    // The period decoded from the first sample began with the clock away from its idle
    // level, and ENABLE never ends it: its error frame is never complete.
    StartPeriodNeverEnds,
    EveryPeriodSkipped,
    ClockOutsidePeriods,  // fewer clock edges while ENABLE is active than while it is not
    TooFewClockEdges,     // edges there, but never a whole word
};

// What the figures are gathered for. The warnings need the lines walked only until the
// first word is decoded and the period the capture begins in is over; after that they
// follow from the frames' flags, and the walk (a step per clock edge) stops.
enum class Gathering {
    Warnings,    // StartInside, SkippedPeriods, WhyNothing and what they rest on
    Everything,  // also the clock spacing, the ENABLE periods and the load, to the end
};

class BusStats {
  public:
    using Listener = std::function<void(BusEvent event, U64 sample)>;

    // `capture` must outlive this object, and its first sample must be read (the lines'
    // levels there are final). Made before the capture releases any transition of CLOCK or
    // ENABLE: it marks its place on both, so that what it has yet to walk is kept for it.
    BusStats(const host::Capture& capture, const BusSetup& setup, Listener listener = {},
             Gathering gathering = Gathering::Everything);
    ~BusStats();
    BusStats(const BusStats&) = delete;
    BusStats& operator=(const BusStats&) = delete;

    void AddFrame(const Frame& frame);
    // Once the walk has stopped (Walking() false, which only gathering for the warnings
    // comes to), a frame that carries data tells nothing but its count: `count` such
    // frames, in place of AddFrame for each.
    void CountDataFrames(U64 count);
    void EndOfCapture();
    // Whether frames still walk the lines; false once gathering for the warnings has all
    // it needs from them.
    bool Walking() const { return mWalking; }
    static bool CarriesData(const Frame& frame) { return (frame.flags & kFrameNoDataFlag) == 0; }

    const BusSetup& Setup() const { return mSetup; }
    U64 Frames() const { return mFrames; }
    U64 DataFrames() const { return mDataFrames; }
    const EventCount& SkippedPeriods() const { return mSkipped; }
    // After EndOfCapture: the ENABLE periods that the analyzer tested for the clock's idle
    // level, skipped or decoded (with ENABLE in use).
    U64 TestedPeriods() const { return mTestedPeriods; }
    const std::optional<StartPeriod>& StartInside() const { return mStartPeriod; }
    // ENABLE is active at sample 0 (whether or not that period holds clock edges).
    bool BeganActive() const { return mBeganActive; }
    NothingCause WhyNothing() const;
    // Clock edges in the periods that were decoded (not the one the capture begins in, not
    // a skipped one), and while ENABLE is inactive.
    U64 ClockEdgesInPeriods() const { return mClockEdgesInPeriods; }
    U64 ClockEdgesOutsidePeriods() const { return mClockEdgesOutside; }

    // Distances, in samples, between successive sampling edges inside a word.
    const Histogram& ClockSpacing() const { return mSpacing; }
    // Lengths, in samples, of the ENABLE periods that lie wholly inside the capture.
    const Histogram& EnablePeriods() const { return mPeriods; }
    // Samples with ENABLE active; without ENABLE, samples covered by data frames.
    U64 BusySamples() const { return mBusy; }
    // The samples decoded: from the capture's first sample (a window's start) to its end.
    U64 FirstSample() const { return mFirst; }
    U64 SampleCount() const { return mSampleCount; }

  private:
    // Walks both lines through `sample` (inclusive), ENABLE first at a shared sample.
    void WalkThrough(U64 sample);
    // Gives up the marks: nothing more is walked.
    void StopWalking();
    void OnEnableEdge(U64 sample);
    void OnClockEdge(U64 sample);
    void Notify(BusEvent event, U64 sample);

    const host::Capture& mCapture;
    BusSetup mSetup;
    Listener mListener;
    Gathering mGathering;
    bool mWalking = true;

    // Each line's reader, and the transition it read that the walk has not reached yet
    // (kNoEdge: none read).
    static constexpr U64 kNoEdge = ~U64{0};
    host::EdgeStore::Mark mClockMark;
    host::EdgeStore::Mark mEnableMark;
    host::EdgeStore::Reader mClock;
    U64 mPendingClock = kNoEdge;
    BitState mClockLevel;
    // The clock's level after a sampling edge: away from idle on the leading edge, back
    // to idle on the trailing one.
    BitState mSamplingLevel;
    std::optional<host::EdgeStore::Reader> mEnable;
    U64 mPendingEnable = kNoEdge;
    bool mEnableActive = false;
    bool mBeganActive = false;
    bool mInStartPeriod = false;
    // The period under way at the first sample is decoded and began with the clock away
    // from its idle level there.
    bool mStartAway = false;
    bool mPeriodCutAtStart = false;  // the period under way at the first sample goes on
    U64 mStartSamplingEdges = 0;
    U64 mFirst;
    U64 mPeriodStart;

    Frame mFrame{};  // the frame being walked through
    bool mInDataFrame = false;
    U64 mLastSamplingEdge = kNoEdge;  // inside mFrame

    U64 mFrames = 0;
    U64 mDataFrames = 0;
    EventCount mSkipped;
    std::optional<StartPeriod> mStartPeriod;
    U64 mAllClockEdges = 0;
    U64 mClockEdgesInPeriods = 0;  // in periods that were neither the start one nor skipped
    U64 mClockEdgesOutside = 0;
    U64 mPeriodsBegun = 0;  // while walking
    U64 mTestedPeriods = 0;
    Histogram mSpacing;
    Histogram mPeriods;
    U64 mBusy = 0;
    U64 mSampleCount = 0;
    bool mEnded = false;
};

}  // namespace report
