// The sample rates a device offers: a list, or a range with a step.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "acquire/Acquire.h"
#include "acquire/Sigrok.h"

namespace acquire {

struct OfferedRates {
    std::vector<U64> listed;
    std::optional<DeviceDescription::Range> range;

    bool Known() const { return !listed.empty() || range.has_value(); }
    bool Offers(U64 rate) const;
    // "20 kHz, 1 MHz or 24 MHz", "1 Hz to 1 GHz in steps of 1 Hz".
    std::string Text() const;
};

// What the device lists for SR_CONF_SAMPLERATE; nothing known when it lists none.
OfferedRates ReadOfferedRates(const sr_dev_driver* driver, const sr_dev_inst* device);

// "200 kHz".
std::string RateText(U64 rate);

}  // namespace acquire
