#include "app/acquire/AcquisitionReport.h"

#include <cstdio>

namespace app {

namespace {

std::string Seconds(U64 samples, U32 rate) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g s", rate > 0 ? static_cast<double>(samples) / rate : 0.0);
    return text;
}

std::string Rate(U32 rate) {
    char text[64];
    if (rate >= 1000000) {
        std::snprintf(text, sizeof text, "%g MHz", rate / 1e6);
    } else if (rate >= 1000) {
        std::snprintf(text, sizeof text, "%g kHz", rate / 1e3);
    } else {
        std::snprintf(text, sizeof text, "%u Hz", rate);
    }
    return text;
}

}  // namespace

std::string AcquisitionShortfall(const std::string& device,
                                 const acquire::AcquisitionOutcome& outcome) {
    const U64 samples = outcome.samples.load();
    std::string text = device + ": decoding fell behind the device: acquisition stopped after " +
                       std::to_string(samples) + " samples (" +
                       Seconds(samples, outcome.sample_rate) + " at " + Rate(outcome.sample_rate) +
                       "), as more than " + std::to_string(outcome.queue_bound) +
                       " samples (the queue's bound) would have waited; the output";
    if (!outcome.saved.empty()) text += " and " + outcome.saved;
    text += " hold those samples; lower the rate, choose fewer channels or raise --queue";
    return text;
}

}  // namespace app
