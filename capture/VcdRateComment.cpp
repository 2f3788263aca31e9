/*
 * Matches a comment's words against two fixed shapes and gives the number and unit to
 * ParseSampleRate, whose CaptureError becomes an empty result, so an unreadable rate does not fail
 * the header.
 */
#include "capture/VcdRateComment.h"

#include <string_view>

#include "capture/CaptureError.h"
#include "capture/SampleFormat.h"

namespace capture {

namespace {

// "16" "MHz" as a rate; nothing unless the unit is one of hertz and the rate reads fully.
std::optional<U32> RateOf(const std::string& number, const std::string& unit) {
    if (!unit.ends_with("Hz")) return std::nullopt;
    try {
        return ParseSampleRate(number + " " + unit);
    } catch (const CaptureError&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<NamedRate> RateNamedInComment(const std::vector<std::string>& words) {
    if (words.size() == 4 && words[0] == "sample" && words[1] == "rate") {
        if (const auto rate = RateOf(words[2], words[3])) return NamedRate{*rate, false};
        return std::nullopt;
    }
    if (!words.empty() && words[0] == "Acquisition") {
        // The bound leaves room for the two words after "at". An "at" that no rate follows does
        // not end the search.
        for (size_t i = 1; i + 2 < words.size(); ++i) {
            if (words[i] != "at") continue;
            if (const auto rate = RateOf(words[i + 1], words[i + 2])) return NamedRate{*rate, true};
        }
    }
    return std::nullopt;
}

}  // namespace capture
