/*
 * Checks the simulated lines, then makes one spec per index from 0 to the highest channel index
 * and hands them to the capture builder. The first pass refuses lines that do not belong and
 * settles the range, so the second can index the specs without a bounds check while it fills in
 * name, first level and transitions.
 */
#include "app/decode/SimulatedCapture.h"

#include <algorithm>
#include <vector>

#include "app/cli/AppError.h"
#include "host/model/CaptureBuilder.h"
#include "host/sdk/SimulationChannelDescriptor.h"

namespace app {

std::shared_ptr<host::Capture> BuildSimulatedCapture(const SimulationChannelDescriptor* lines,
                                                     U32 line_count, U32 sample_rate,
                                                     U64 sample_count, const LineLabel& label) {
    if (line_count == 0 || lines == nullptr) ThrowFailure("the analyzer simulated no lines");
    U32 highest = 0;
    for (U32 i = 0; i < line_count; ++i) {
        const Channel channel = lines[i].GetChannel();
        // This bound also limits the allocation below: highest is at most 63.
        if (channel.mDeviceId != CAPTURE_DEVICE_ID || channel.mChannelIndex >= kMaxSimulatedLines) {
            ThrowFailure("the analyzer simulated a line outside the capture");
        }
        highest = std::max(highest, channel.mChannelIndex);
    }

    // Lines on channels 1 and 3 give four specs; 0 and 2 keep their number as name.
    std::vector<host::LineSpec> specs(highest + 1);
    std::vector<bool> taken(highest + 1, false);
    for (U32 index = 0; index <= highest; ++index) specs[index].name = std::to_string(index);
    for (U32 i = 0; i < line_count; ++i) {
        const SimulationChannelDescriptor& line = lines[i];
        const U32 index = line.GetChannel().mChannelIndex;
        if (taken[index])
            ThrowFailure("the analyzer simulated line " + std::to_string(index) + " twice");
        taken[index] = true;
        host::LineSpec& line_spec = specs[index];
        const std::string name = label(line.GetChannel());
        if (!name.empty()) line_spec.name = name;
        line_spec.initial_level = line.GetInitialBitState();
        const std::vector<U64>& transitions = line.GetTransitions();
        // The search relies on ascending transitions. With a sample_count of 100, one at 99 stays
        // and one at 100 goes.
        const auto end = std::lower_bound(transitions.begin(), transitions.end(), sample_count);
        line_spec.transitions.assign(transitions.begin(), end);
    }
    return host::MakeCapture(sample_rate, sample_count, specs);
}

}  // namespace app
