// Turns the analyzer's simulated lines into a finished capture: each line at the index of
// its channel, named by the label the plug-in registered for it ("MOSI", "CLOCK", ...);
// indexes that no simulated line covers hold a constant low line named by its index, so
// that every line keeps the index it was given. Transitions at or past `sample_count` are
// dropped.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/types/AnalyzerTypes.h"

class SimulationChannelDescriptor;

namespace host {
class Capture;
}

namespace app {

// The most lines a simulated capture holds (what a sigrok session can store).
inline constexpr U32 kMaxSimulatedLines = 64;

using LineLabel = std::function<std::string(const Channel&)>;

std::shared_ptr<host::Capture> BuildSimulatedCapture(const SimulationChannelDescriptor* lines,
                                                     U32 line_count, U32 sample_rate,
                                                     U64 sample_count, const LineLabel& label);

}  // namespace app
