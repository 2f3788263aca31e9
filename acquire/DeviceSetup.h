// Setting a device up as the command line asks: its options (--config), the logic
// channels to acquire (--channels; analog channels are always turned off), its sample
// rate read back, and the acquisition's limit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "acquire/Acquire.h"
#include "acquire/DeviceOpen.h"

namespace acquire {

// Sets each option on the device, or on its channel groups of logic channels where the
// device itself does not have it. Refusals: an option the device does not have (listing
// those it has), a value it does not offer (listing them), a rate it does not support.
void ApplyConfig(const OpenedDevice& device, const std::vector<Setting>& config);

struct ChosenChannels {
    std::vector<int> indexes;        // the channels' indexes in logic packets, ascending
    std::vector<std::string> names;  // their names, the capture's lines
};

// The named logic channels (all of them when none are named), enabled; every other
// channel disabled. Refusals: a name the device does not have, an analog channel.
ChosenChannels ChooseChannels(const OpenedDevice& device, const std::vector<std::string>& names);

// The device's sample rate; a refusal when it has none or one the host cannot hold.
U32 ReadSampleRate(const OpenedDevice& device);

// Asks the device to stop after `samples` (when it can) or to run on (continuous).
void SetLimit(const OpenedDevice& device, std::optional<U64> samples, U32 rate);

}  // namespace acquire
