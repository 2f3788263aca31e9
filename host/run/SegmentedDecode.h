// Decoding a capture that is being read in segments, on several analyzers at once, and
// joining their frames and packets in order into the results of one: for a decode that
// one worker's speed would bound.
//
// A segment ends, and the next begins, one sample after ENABLE goes inactive, once the
// segment is at least `min_samples` long, the line stays inactive there and the period
// that ended began with the clock at its idle level. There the decoder holds nothing but
// its cursors, and each segment's analyzer decodes what the one analyzer would have
// decoded there (Segment.h). The splits are made on the capture's writer thread, in
// samples not yet published, before the samples past them are (PublishWatcher), so a
// segment's ENABLE cursor never sees past its end. host/README.md ("Why a split loses
// nothing", "Which thread sees which sample when") argues both.
//
// Run is the primary session's worker body (Session::StartInSegments): it starts up to
// `workers` segments, each on a session of its own with streamed results and no markers,
// and adds the first segment's frames and packets to the primary results while it decodes
// (as its results' one reader), then the next one's, with the packets numbered on; the
// others decode meanwhile, up to a window of frames ahead. A segment that ends other than at its
// end ended at the capture's end (or failed, or was stopped), and so does the decode.
//
// Only for a decode that reads the results once, in order, and wants no markers:
// markers are not carried over.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/model/Capture.h"
#include "host/model/Segment.h"
#include "host/types/AnalyzerTypes.h"

class Analyzer;
class AnalyzerResults;

namespace host {

struct SegmentPlan {
    U32 enable_line = 0;
    BitState enable_active = BIT_LOW;
    // A period that begins with the clock away from its idle level leaves the decoder's
    // packet open into the next period: no segment ends right after one.
    U32 clock_line = 0;
    BitState clock_idle = BIT_LOW;
    // The first segment's ENABLE cursor is presented as becoming active on the capture's
    // first sample when ENABLE is active there (Session::PresentChangeAtStart): the period
    // under way there is decoded, and tested for the clock's idle level, as any other.
    bool enable_at_start = false;
    // A segment is at least this long before it ends at a gap of ENABLE.
    U64 min_samples = U64{1} << 20;
    // Segments decoded at once.
    unsigned workers = 4;
};

// Makes an analyzer of the same plug-in as the primary one, any settings.
using AnalyzerMaker = std::function<std::shared_ptr<Analyzer>()>;

// What a decode in segments needs (Session::StartInSegments): the analyzers to make, the
// primary's settings string that each loads, and the plan.
struct SegmentWork {
    AnalyzerMaker make;
    std::string settings;
    SegmentPlan plan;
};

class SegmentedDecode : public PublishWatcher {
  public:
    // `settings` is the primary analyzer's settings string, which each segment's analyzer
    // loads. Holds the capture's first transitions for the first segment: Begun() is
    // false when they are gone already, and the capture is then decoded as a whole.
    SegmentedDecode(std::shared_ptr<const Capture> capture, const SegmentPlan& plan,
                    AnalyzerMaker make, std::string settings);
    ~SegmentedDecode() override;
    SegmentedDecode(const SegmentedDecode&) = delete;
    SegmentedDecode& operator=(const SegmentedDecode&) = delete;

    bool Begun() const { return mBegun; }
    // Segments whose results Run has added; read once Run has returned.
    U64 Joined() const { return mJoined; }

    // The capture's writer thread.
    void BeforePublish(U64 count) override;
    void AfterPublish() override;

    // The primary session's worker body: `primary` is its analyzer, `results` its
    // results. Returns at the end of the capture; throws WorkerExit when stopped and
    // WorkerFailure when a segment's analyzer failed.
    void Run(Analyzer& primary, AnalyzerResults& results);

  private:
    struct Running;

    // Writer thread: a segment beginning at `first`; none when a line's start is no
    // longer held.
    std::shared_ptr<Segment> MakeSegment(U64 first);
    // Writer thread: whether the clock is at its idle level at `sample`, which lies in
    // transitions written and not yet published; false when that cannot be told.
    bool ClockIdleAt(U64 sample) const;
    std::unique_ptr<Running> StartSegment(const std::shared_ptr<Segment>& segment) const;
    // Starts ready segments while fewer than `workers` run.
    void StartReady(std::deque<std::unique_ptr<Running>>& running);
    // Adds the first running segment's frames and packets to `results` while it decodes, as
    // its streamed results' reader, until its worker has ended.
    void Drain(std::deque<std::unique_ptr<Running>>& running, Analyzer& primary,
               AnalyzerResults& results);
    void Close();

    std::shared_ptr<const Capture> mCapture;
    SegmentPlan mPlan;
    AnalyzerMaker mMake;
    std::string mSettings;
    bool mBegun = false;
    U64 mJoined = 0;

    // Writer thread.
    std::shared_ptr<Segment> mOpen;  // the last segment: its end is not known yet
    U64 mScanned = 0;                // ENABLE transitions looked at for a split
    // Whether the ENABLE period last begun began with the clock at its idle level; one that
    // was under way where the capture begins is skipped whole, and carries nothing, unless
    // it is decoded (SegmentPlan::enable_at_start).
    bool mPeriodBeganIdle = true;
    std::vector<std::shared_ptr<Segment>> mMade;  // made before this publish

    // Handed from the writer to Run.
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<std::shared_ptr<Segment>> mReady;
    bool mClosed = false;
};

}  // namespace host
