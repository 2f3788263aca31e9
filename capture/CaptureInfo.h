// What `quobe-spi info` prints about a capture:
//   sample rate  16 MHz (16000000 Hz)
//   samples      4000
//   duration     0.00025000 s
//   lines        4
//     index  name  initial  edges
//     0      MOSI  low      24
#pragma once

#include <string>
#include <vector>

#include "host/model/Capture.h"

namespace capture {

struct LineSummary {
    U32 index = 0;
    std::string name;
    BitState initial_level = BIT_LOW;
    U64 edges = 0;
};

struct CaptureSummary {
    U32 sample_rate = 0;
    U64 sample_count = 0;
    std::vector<LineSummary> lines;
};

// The summary of what the capture holds so far (all of it once finished).
CaptureSummary SummarizeCapture(const host::Capture& capture);

// samples / rate in seconds with ceil(log10(rate)) decimals, rounded half up, exact:
// 4000 samples at 16 MHz give "0.00025000"; "" for a rate of 0.
std::string SecondsText(U64 samples, U32 rate);
// The same with its unit, "0.00025000 s", or "unknown".
std::string DurationText(U64 samples, U32 rate);

// The text above, one line each, ending in a line feed.
std::string FormatCaptureInfo(const CaptureSummary& summary);

}  // namespace capture
