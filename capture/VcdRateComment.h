// The sample rate that a VCD's $comment names, in the forms that capture tools write:
//
//   $comment sample rate 16000000 Hz $end                      (quobe-spi simulate)
//   $comment Acquisition with 4/13 channels at 16 MHz $end     (sigrok-cli -O vcd)
//
// A rate that is not a whole number of hertz within 1 .. 4294967295, and any other
// comment, names none.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/types/AnalyzerTypes.h"

namespace capture {

struct NamedRate {
    U32 rate = 0;
    // The writer ends the file with a bare timestamp at the capture's end (the time after
    // its last sample), not at its last sample.
    bool final_time_is_end = false;
};

// `words` are the comment's words, without $comment and $end.
std::optional<NamedRate> RateNamedInComment(const std::vector<std::string>& words);

}  // namespace capture
