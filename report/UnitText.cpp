#include "report/UnitText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "host/sdk/AnalyzerHelpers.h"

namespace report {

namespace {

struct Prefix {
    double scale;
    std::string_view name;
};

// Four significant digits in the largest unit of `units` (ascending scales) whose number
// is at least 1, the smallest unit for smaller values.
template <std::size_t N>
std::string WithPrefix(double value, const std::array<Prefix, N>& units, std::string_view unit) {
    if (value == 0.0 || !std::isfinite(value)) return "0 " + std::string(unit);
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < N; ++i) {
        if (std::fabs(value) >= units[i].scale) chosen = i;
    }
    char text[64];
    for (;;) {
        const double scaled = value / units[chosen].scale;
        int digits = std::max(0, 3 - static_cast<int>(std::floor(std::log10(std::fabs(scaled)))));
        std::snprintf(text, sizeof text, "%.*f", digits, scaled);
        // Rounding up to the next power of ten ("10.000") leaves one digit too many.
        if (digits > 0 && std::fabs(std::strtod(text, nullptr)) >= std::pow(10.0, 4 - digits)) {
            std::snprintf(text, sizeof text, "%.*f", --digits, scaled);
        }
        // 999.96 kHz rounds to "1000": the next unit says it in four digits.
        if (std::fabs(std::strtod(text, nullptr)) < 1000.0 || chosen + 1 == N) break;
        ++chosen;
    }
    return std::string(text) + " " + std::string(units[chosen].name) + std::string(unit);
}

constexpr std::array<Prefix, 4> kFrequencyPrefixes{{{1.0, ""}, {1e3, "k"}, {1e6, "M"}, {1e9, "G"}}};
constexpr std::array<Prefix, 4> kDurationPrefixes{
    {{1e-9, "n"}, {1e-6, "µ"}, {1e-3, "m"}, {1.0, ""}}};

}  // namespace

std::string FrequencyText(double hertz) {
    return WithPrefix(hertz, kFrequencyPrefixes, "Hz");
}

std::string DurationText(double seconds) {
    return WithPrefix(seconds, kDurationPrefixes, "s");
}

std::string PercentText(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", share * 100.0);
    return text;
}

std::string SampleTimeText(U64 sample, U64 trigger_sample, U32 sample_rate) {
    char text[128];
    AnalyzerHelpers::GetTimeString(sample, trigger_sample, sample_rate, text, sizeof text);
    return std::string(text) + " s";
}

}  // namespace report
