// Captures known up front, for tests, simulations and tools: a finished capture built from
// each line's level at sample 0 and its transitions, and the level of a line at a sample.
//   MakeCapture(1'000'000, 50, {{"CLK", BIT_LOW, {10, 20, 35}}})
//     -> LevelAt(*capture, 0, 15) == BIT_HIGH, LevelAt(*capture, 0, 20) == BIT_LOW
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/model/Capture.h"
#include "host/types/AnalyzerTypes.h"

namespace host {

struct LineSpec {
    std::string name;
    BitState initial_level = BIT_LOW;
    std::vector<U64> transitions;
};

// Transitions must be ascending, after sample 0 and before `sample_count`; otherwise
// std::invalid_argument.
std::shared_ptr<Capture> MakeCapture(U32 sample_rate, U64 sample_count,
                                     const std::vector<LineSpec>& lines);

// Level of a line at a sample of a finished (or sufficiently published) capture; for
// tests, writers and tools, not for the decoding path.
BitState LevelAt(const Capture& capture, U32 line, U64 sample);

}  // namespace host
