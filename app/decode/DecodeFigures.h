// The host's figures of a decode (report/BusStats.h), gathered from the frames the analyzer
// commits as it commits them, and the warnings they give on standard error:
//   quobe-spi: warning: bus.vcd: the capture begins inside an ENABLE period, which is not
//   decoded (16 sampling edges, up to 2 words); ENABLE stays active until 0.00000750 s
//
// It observes the results (Hooks), so that it sees every frame also when the results are
// streamed and released behind their reader. The worker's thread only puts the frames in a
// ring; they are walked on the calling thread, which polls while the worker runs, so that
// the figures cost the decode little more than the hand-over (the worker walks them itself
// only when the ring is full). Once the figures need no more walking, the frames that carry
// data are only counted. When the capture is live (standard input, a
// pipe, a followed file), a kind's first event is told as soon as it is seen, and every
// kind's line with its count once the capture has ended; from a file, only the latter.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/decode/DecodeRun.h"
#include "host/model/ResultsObserver.h"
#include "host/types/AnalyzerTypes.h"
#include "report/BusStats.h"

namespace app {

class DecodedCapture;
class ProgressLine;

class DecodeFigures : public host::ResultsObserver {
  public:
    // Waits for the capture's first sample (the lines' levels there are the figures'
    // start), so it is made before the decode begins: from then on the CLOCK and ENABLE
    // transitions that it has yet to walk are kept for it. `warn`: print the warnings;
    // else the figures are only gathered. Gathered for the warnings alone, the walk stops
    // early (report::Gathering).
    DecodeFigures(DecodedCapture& decoded, bool warn, ProgressLine& progress,
                  report::Gathering gathering);
    DecodeFigures(const DecodeFigures&) = delete;
    DecodeFigures& operator=(const DecodeFigures&) = delete;

    // What the decode is given: this object as the results' observer, and a poll that
    // walks the frames handed over and tells the first events of a live capture (clearing
    // the progress line first).
    DecodeHooks Hooks();

    // The figures read the capture's lines themselves: no markers.
    bool WantsMarkers() const override { return false; }
    void OnMarker(const Channel& channel, U64 sample, MarkerType type) override;
    void OnFrame(U64 frame_index, const Frame& frame) override;
    void OnPacket(U64 packet_id, U64 first_frame, U64 last_frame) override;

    // After the decode: the frames still handed over, and the end of the capture.
    const report::BusStats& Finish();
    // The packets the analyzer closed.
    U64 Packets() const { return mPackets; }
    // One warning line per kind of event, with its count; after Finish.
    void PrintWarnings() const;

  private:
    // Walks the frames handed over so far, in order; on the calling thread, or on the
    // worker's when the ring is full.
    void TakeHandedOver();
    void Poll();

    // The ring's size in frames: several milliseconds of a busy bus, under a megabyte.
    static constexpr U64 kRingBits = 14;
    static constexpr U64 kRingSize = U64{1} << kRingBits;

    DecodedCapture& mDecoded;
    ProgressLine& mProgress;
    bool mWarn;
    bool mLive;
    U64 mPackets = 0;
    // Frames committed and not yet walked: the worker writes slot mWritten and publishes
    // it; the walk takes up to mWritten, under mStatsMutex (one walker at a time, in order).
    std::vector<Frame> mRing;
    std::atomic<U64> mWritten{0};
    std::atomic<U64> mTaken{0};
    // Once the walk has stopped, the frames that carry data are only counted, by the worker
    // (the one writer of mCounted), and added to the figures with the ring's frames.
    std::atomic<bool> mWalkStopped{false};
    std::atomic<U64> mCounted{0};
    U64 mCountedTaken = 0;  // under mStatsMutex
    std::mutex mStatsMutex;
    std::optional<report::BusStats> mStats;
    // First events heard and not yet told, as lines; under mStatsMutex.
    std::vector<std::string> mFirstEvents;
};

}  // namespace app
