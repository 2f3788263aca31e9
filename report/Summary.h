// What `quobe-spi summary` prints about a decode: the figures of BusStats, in aligned
// `key: value` lines for people or as one JSON object for scripts.
//   frames:           6
//   clock median:     1.000 MHz
//   bus load:         32.1 % (ENABLE active)
//   {"capture":"bus.vcd",...,"frames":6,...,"clock_hz":{"min":1e6,"median":1e6,"max":1e6},...}
#pragma once

#include <optional>
#include <string>

#include "host/types/AnalyzerTypes.h"

namespace report {

class BusStats;

struct SummaryContext {
    std::string capture;  // the capture's name as shown
    U32 sample_rate = 0;
    U64 trigger_sample = 0;
    U64 packets = 0;
};

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

struct SummaryFigures {
    U64 samples = 0;
    double duration = 0;  // seconds
    U64 frames = 0;
    U64 packets = 0;
    std::optional<U64> mosi_words;  // none: the line is not in use
    std::optional<U64> miso_words;
    U64 error_frames = 0;
    std::optional<U64> first_error_frame;  // sample
    U64 skipped_periods = 0;
    std::optional<U64> first_skipped_period;
    std::optional<Spread> clock_hz;  // none: no two sampling edges in one word
    bool enable_used = false;
    U64 enable_periods = 0;
    std::optional<Spread> enable_period_seconds;
    double bus_load = 0;  // share of the capture's time
};

// After EndOfCapture.
SummaryFigures SummarizeBus(const BusStats& stats, const SummaryContext& context);

std::string SummaryText(const SummaryFigures& figures, const SummaryContext& context);
std::string SummaryJson(const SummaryFigures& figures, const SummaryContext& context);

}  // namespace report
