// Decoding a capture in segments on several analyzers at once, as quobe-spi's decode sets
// it up, beside one analyzer decoding it whole: the frames and packets of each, a copy of a
// finished capture written by a thread as a file reader writes it, and the comparison.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/model/Capture.h"
#include "host/run/SegmentedDecode.h"
#include "host/run/Session.h"
#include "host/sdk/AnalyzerResults.h"
#include "plugin/QuobeSPIAnalyzer.h"
#include "settings/QuobeSPIAnalyzerSettings.h"

namespace threads_test {

struct Decoded {
    std::vector<Frame> frames;
    std::vector<U64> packets;  // the packet of each frame
    U64 packet_count = 0;
};

// Every frame, its packet and the packet count the same.
void ExpectSame(const Decoded& whole, const Decoded& segmented);

Decoded Collect(AnalyzerResults& results);

using Configure = std::function<void(QuobeSPIAnalyzerSettings&)>;

// One analyzer over the whole finished capture; with `enable_at_start`, its ENABLE line is
// presented as becoming active on the first sample where it is active there.
Decoded DecodeWhole(const std::shared_ptr<const host::Capture>& capture, const Configure& configure,
                    bool enable_at_start = false);

// A copy of a finished capture that a thread writes as a file reader does: the transitions
// of `step` samples, then a publish, to the end. With a hold, it stops once it has
// published `hold_at` samples, until Release.
class Refeed {
  public:
    Refeed(const host::Capture& source, U64 step, U64 hold_at = 0);
    ~Refeed();
    Refeed(const Refeed&) = delete;
    Refeed& operator=(const Refeed&) = delete;

    const std::shared_ptr<host::Capture>& Capture() const { return mCapture; }
    void Start();
    // Waits until the feeder holds (or has finished).
    void WaitUntilHeld();
    void Release();

  private:
    void Run();

    const host::Capture& mSource;
    U64 mStep;
    U64 mHoldAt;
    std::shared_ptr<host::Capture> mCapture;
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mHeld = false;
    bool mReleased = false;
    std::thread mThread;
};

struct Split {
    U64 min_samples;
    unsigned workers;
    U64 step;
    U64 window = 0;  // bytes of transitions kept ahead of the cursors; 0 keeps everything
    // When not 0: the splitter is set only once this many samples are published and the
    // first segment has decoded what it could of them, as a host that sets it late would.
    U64 watch_from = 0;
    // The first segment's ENABLE line presented as becoming active on the first sample
    // (SegmentPlan::enable_at_start).
    bool enable_at_start = false;
};

host::AnalyzerMaker MakeAnalyzers();

// A primary analyzer whose session's worker joins the segments of `capture`, which its
// writer splits while it publishes, set up as quobe-spi decode sets them up.
class SegmentedRun {
  public:
    SegmentedRun(std::shared_ptr<host::Capture> capture, const Configure& configure,
                 U64 min_samples, unsigned workers, host::AnalyzerMaker make = MakeAnalyzers(),
                 bool enable_at_start = false);
    ~SegmentedRun();

    // Sets the splitter on the capture; the constructor does not.
    void Watch();
    void Start();
    host::Session& Session() { return mSession; }
    U64 Joined() const { return mSegmented->Joined(); }

  private:
    std::shared_ptr<host::Capture> mCapture;
    QuobeSPIAnalyzer mPrimary;
    host::Session mSession;
    std::shared_ptr<host::SegmentedDecode> mSegmented;
};

// Decodes `source` refed as it is read, in segments, into the primary session's results;
// the capture keeps only what lies ahead of the cursors, as a decode's does.
Decoded DecodeInSegments(const host::Capture& source, const Configure& configure,
                         const Split& split, U64* joined = nullptr);

}  // namespace threads_test
