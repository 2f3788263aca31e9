#include "capture/VcdRateComment.h"

#include <array>
#include <charconv>
#include <limits>
#include <string_view>

namespace capture {

namespace {

struct RateUnit {
    std::string_view name;
    U64 hertz;
};

constexpr std::array<RateUnit, 4> kRateUnits{{
    {"Hz", 1},
    {"kHz", 1'000},
    {"MHz", 1'000'000},
    {"GHz", 1'000'000'000},
}};

// "16", "1.5" in `unit`; nothing unless the rate is a whole number of hertz that fits.
std::optional<U32> ParseRate(std::string_view number, std::string_view unit) {
    U64 scale = 0;
    for (const RateUnit& u : kRateUnits) {
        if (unit == u.name) scale = u.hertz;
    }
    if (scale == 0 || number.empty()) return std::nullopt;
    const size_t point = number.find('.');
    const std::string_view whole = number.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : number.substr(point + 1);
    if (whole.empty() || (point != std::string_view::npos && fraction.empty())) return std::nullopt;
    U64 rate = 0;
    for (const std::string_view digits : {whole, fraction}) {
        for (char c : digits) {
            if (c < '0' || c > '9' || rate > std::numeric_limits<U32>::max()) return std::nullopt;
            rate = rate * 10 + static_cast<U64>(c - '0');
        }
    }
    // rate now holds the number times 10^fraction digits; scale it to hertz exactly.
    for (size_t i = 0; i < fraction.size(); ++i) {
        if (scale % 10 != 0) return std::nullopt;
        scale /= 10;
    }
    if (rate == 0 || rate > std::numeric_limits<U32>::max() / scale) return std::nullopt;
    return static_cast<U32>(rate * scale);
}

}  // namespace

std::optional<NamedRate> RateNamedInComment(const std::vector<std::string>& words) {
    if (words.size() == 4 && words[0] == "sample" && words[1] == "rate" && words[3] == "Hz") {
        U32 rate = 0;
        const std::string& digits = words[2];
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), rate);
        if (error != std::errc() || end != digits.data() + digits.size() || rate == 0) return {};
        return NamedRate{rate, false};
    }
    if (!words.empty() && words[0] == "Acquisition") {
        for (size_t i = 1; i + 2 < words.size(); ++i) {
            if (words[i] != "at") continue;
            if (const auto rate = ParseRate(words[i + 1], words[i + 2]))
                return NamedRate{*rate, true};
        }
    }
    return std::nullopt;
}

}  // namespace capture
