/*
 * Turns the texts of --from and --to into the first and last sample of a decode. AddWindowFlags
 * stores the raw texts in WindowFlags and has the parser test each with ReadCapturePoint; after
 * parsing, WindowBounds reads the same texts again and SampleOf converts them with the capture's
 * rate and trigger. WindowBounds uses the second reading without testing it, so it relies on that
 * check having run.
 */
#include "app/decode/CaptureWindow.h"

#include <array>
#include <limits>

#include "app/cli/AppError.h"
#include "app/cli/CountText.h"

namespace app {

namespace {

struct TimeUnit {
    std::string_view suffix;
    U32 places;  // the unit is 10^-places seconds
};

// A suffix must equal all the text left after the number, so the order of the entries does not
// matter. The empty suffix makes a bare number seconds.
constexpr std::array<TimeUnit, 6> kTimeUnits{{
    {"s", 0},
    {"ms", 3},
    {"us", 6},
    {"\xC2\xB5s", 6},  // µs
    {"ns", 9},
    {"", 0},
}};

// Beyond these a time cannot be scaled to samples within 128 bits; no capture comes near.
constexpr std::size_t kMaxSignificantDigits = 24;
constexpr U32 kMaxPlaces = 30;

constexpr std::string_view kExpected =
    "give seconds from the trigger with s, ms, us or ns (1.5ms), or a sample number (@1200)";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::optional<CapturePoint> ReadSamplePoint(std::string_view digits) {
    const CountReading count = ReadCount(digits);
    if (count.fault != CountReading::Fault::None) return std::nullopt;
    CapturePoint point;
    point.is_sample = true;
    point.sample = count.value;
    return point;
}

U128 PowerOfTen(U32 exponent) {
    U128 power = 1;
    for (U32 i = 0; i < exponent; ++i) power *= 10;
    return power;
}

std::string RefusalOf(const std::string& value) {
    return "\"" + value + "\" is not a time or a sample; " + std::string(kExpected);
}

}  // namespace

std::optional<CapturePoint> ReadCapturePoint(std::string_view text) {
    if (text.starts_with('@')) return ReadSamplePoint(text.substr(1));
    std::size_t at = 0;
    std::string digits;
    while (at < text.size() && IsDigit(text[at])) digits += text[at++];
    const bool whole = !digits.empty();
    U32 fraction = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && IsDigit(text[at])) {
            digits += text[at++];
            ++fraction;
        }
    }
    // Needs a digit on at least one side of the point: "5." and ".5" pass, "." and "ms" do not.
    if (!whole && fraction == 0) return std::nullopt;
    const std::string_view suffix = text.substr(at);
    const TimeUnit* unit = nullptr;
    for (const TimeUnit& candidate : kTimeUnits) {
        if (candidate.suffix == suffix) unit = &candidate;
    }
    if (unit == nullptr) return std::nullopt;
    // Zeros that change nothing do not count against the limits.
    while (fraction > 0 && digits.back() == '0') {
        digits.pop_back();
        --fraction;
    }
    // For all zeros the search finds nothing and the minimum erases the whole string, which leaves
    // units at 0. "0.0017" becomes "17" with four places.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.size() > kMaxSignificantDigits || fraction + unit->places > kMaxPlaces) {
        return std::nullopt;
    }
    CapturePoint point;
    for (const char c : digits) point.units = point.units * 10 + static_cast<U128>(c - '0');
    // "1.5ms" gives units 15 and places 1 + 3 = 4.
    point.places = fraction + unit->places;
    return point;
}

U64 SampleOf(const CapturePoint& point, U32 rate, U64 trigger, Rounding rounding) {
    constexpr U64 kLargest = std::numeric_limits<U64>::max();
    // A sample number is taken as it stands: neither the trigger nor the rounding applies.
    if (point.is_sample) return point.sample;
    const U128 scaled = point.units * rate;
    const U128 denominator = PowerOfTen(point.places);
    U128 offset = scaled / denominator;
    // 40ns at 16 MHz is 640000000 / 10^9, less than one sample: Up gives 1, Down gives 0.
    if (rounding == Rounding::Up && scaled % denominator != 0) ++offset;
    const U128 sample = offset + trigger;
    return sample > kLargest ? kLargest : static_cast<U64>(sample);
}

void AddWindowFlags(CLI::App& command, WindowFlags& flags) {
    const CLI::Validator point(
        [](std::string& value) {
            // For CLI11 an empty string means the value is accepted; any other is the error it
            // shows.
            return ReadCapturePoint(value) ? std::string() : RefusalOf(value);
        },
        "");
    const std::string group = "Window";
    command
        .add_option("--from", flags.from,
                    "decode from this time (seconds from the trigger, or s, ms, us, ns) or "
                    "sample (@N)")
        ->check(point)
        ->type_name("T")
        ->group(group);
    command.add_option("--to", flags.to, "decode up to this time or sample, as --from")
        ->check(point)
        ->type_name("T")
        ->group(group);
}

std::optional<host::SampleBounds> WindowBounds(const WindowFlags& flags,
                                               const host::Capture& capture) {
    if (!flags.Given()) return std::nullopt;
    const auto sample = [&](const std::optional<std::string>& text, Rounding rounding) {
        return SampleOf(*ReadCapturePoint(*text), capture.SampleRate(), capture.TriggerSample(),
                        rounding);
    };
    host::SampleBounds bounds{0, std::numeric_limits<U64>::max()};
    if (flags.from) bounds.first = sample(flags.from, Rounding::Up);
    if (flags.to) bounds.last = sample(flags.to, Rounding::Down);
    // True only when both flags are given, since a missing one leaves its bound at 0 or the
    // largest, so both texts can be dereferenced. Rounding alone can cross the bounds: with the
    // trigger at 0 and 16 MHz, 10ns to 20ns gives first 1 and last 0.
    if (bounds.first > bounds.last) {
        ThrowUsage("--from " + *flags.from + " lies after --to " + *flags.to +
                   ": the window holds no sample");
    }
    return bounds;
}

}  // namespace app
