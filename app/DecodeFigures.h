// The host's figures of a decode (report/BusStats.h), gathered from the frames the analyzer
// commits, and the warnings they give on standard error:
//   quobe-spi: warning: bus.vcd: the capture begins inside an ENABLE period, which is not
//   decoded (16 sampling edges, up to 2 words); ENABLE stays active until 0.00000750 s
//
// Frames are taken while the worker runs (Poll) and after it (Finish). When the capture is
// live (standard input, a pipe), a kind's first event is told as soon as it is seen, and
// every kind's line with its count once the capture has ended; from a file, only the latter.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/AnalyzerTypes.h"
#include "report/BusStats.h"

namespace app {

class DecodedCapture;
class ProgressLine;

class DecodeFigures {
  public:
    // `warn`: print the warnings; else the figures are only gathered.
    DecodeFigures(DecodedCapture& decoded, bool warn);
    DecodeFigures(const DecodeFigures&) = delete;
    DecodeFigures& operator=(const DecodeFigures&) = delete;

    // Takes the frames committed since the last call, and tells the first events of a live
    // capture (clearing the progress line first).
    void Poll(ProgressLine& progress);
    // After the decode: the remaining frames and the end of the capture.
    const report::BusStats& Finish();
    // One warning line per kind of event, with its count; after Finish.
    void PrintWarnings() const;

  private:
    void Take();

    DecodedCapture& mDecoded;
    bool mWarn;
    bool mLive;
    U64 mTaken = 0;
    // First events heard from the figures and not yet told, as lines.
    std::vector<std::string> mFirstEvents;
    // Made at the first frames, once the capture's first sample is read.
    std::optional<report::BusStats> mStats;
};

}  // namespace app
