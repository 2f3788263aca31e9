/*
 * Turns sample rate text into whole Hz and back, and rejects rates and sample sizes out of range.
 * Parsing stays in integers: whole digits, fraction digits and unit are split apart, then combined
 * exactly, so nothing is rounded.
 */
#include "capture/SampleFormat.h"

#include <array>
#include <cctype>
#include <limits>

#include "capture/CaptureError.h"

namespace capture {

namespace {

struct RateUnit {
    std::string_view prefix;  // lower case, before an optional "hz"
    U64 multiplier;
};

constexpr std::array<RateUnit, 4> kRateUnits{{
    {"", 1},
    {"k", 1'000},
    {"m", 1'000'000},
    {"g", 1'000'000'000},
}};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

U32 ParseSampleRate(std::string_view text) {
    const std::string_view s = Trim(text);
    const std::string quoted = "sample rate \"" + std::string(s) + "\"";
    if (s.empty()) ThrowMalformed("sample rate is empty");
    const auto garbage = [&] {
        ThrowMalformed(quoted + " is not a number with an optional unit (Hz, kHz, MHz, GHz)");
    };

    size_t i = 0;
    // Whole part, capped well above the largest rate so that it cannot overflow.
    constexpr U64 kCap = U64{1} << 40;
    U64 whole = 0;
    size_t whole_digits = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i, ++whole_digits) {
        whole = whole * 10 + static_cast<U64>(s[i] - '0');
        // Clamping at 2^40 leaves room for another digit without overflow, yet stays above the U32
        // limit, so an overlong number is still refused below.
        if (whole > kCap) whole = kCap;
    }
    std::string_view fraction;
    if (i < s.size() && s[i] == '.') {
        const size_t start = ++i;
        while (i < s.size() && IsDigit(s[i])) ++i;
        fraction = s.substr(start, i - start);
    }
    // One side of the point may be empty, so "5." and ".5 MHz" pass, but a lone "." does not.
    if (whole_digits == 0 && fraction.empty()) garbage();
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);

    const std::string unit = Lower(Trim(s.substr(i)));
    const RateUnit* found = nullptr;
    for (const RateUnit& u : kRateUnits) {
        // The empty prefix matches both no unit and "hz", so "500000" counts as Hz.
        if (unit == u.prefix || unit == std::string(u.prefix) + "hz") found = &u;
    }
    if (found == nullptr) garbage();

    // The fraction must make whole Hz: at most as many digits as the multiplier has zeros.
    U64 scale = 1;
    for (size_t d = 0; d < fraction.size(); ++d) scale *= 10;
    // The length is tested first because scale wraps for a long fraction and could reach 0, which
    // must not become a divisor. "1.5k" passes, as 10 divides 1000; "1.5" without a unit fails, as
    // 1 % 10 is not 0.
    if (fraction.size() > 9 || found->multiplier % scale != 0) {
        ThrowMalformed(quoted + " is not a whole number of Hz");
    }
    U64 fraction_value = 0;
    for (char c : fraction) fraction_value = fraction_value * 10 + static_cast<U64>(c - '0');
    const U64 limit = std::numeric_limits<U32>::max();
    if (whole > limit) ThrowMalformed(quoted + " is above 4294967295 Hz");
    // With whole at most 4294967295 and the multiplier at most 10^9, this fits in 64 bits. "1.5
    // MHz" gives 1 * 1000000 + 5 * (1000000 / 10) = 1500000.
    const U64 hz = whole * found->multiplier + fraction_value * (found->multiplier / scale);
    if (hz > limit) ThrowMalformed(quoted + " is above 4294967295 Hz");
    if (hz == 0) ThrowMalformed("sample rate is 0");
    return static_cast<U32>(hz);
}

std::string FormatSampleRate(U32 rate) {
    // The largest unit that divides the rate evenly wins, so 1500000 becomes "1500 kHz"; 0 would
    // divide evenly by each unit and is left for plain Hz.
    if (rate != 0 && rate % 1'000'000'000 == 0)
        return std::to_string(rate / 1'000'000'000) + " GHz";
    if (rate != 0 && rate % 1'000'000 == 0) return std::to_string(rate / 1'000'000) + " MHz";
    if (rate != 0 && rate % 1'000 == 0) return std::to_string(rate / 1'000) + " kHz";
    return std::to_string(rate) + " Hz";
}

void CheckSampleRate(U32 rate) {
    if (rate == 0) ThrowMalformed("sample rate is 0");
}

void CheckUnitsize(U32 unitsize) {
    if (unitsize == 0 || unitsize > 8) {
        ThrowMalformed("unitsize " + std::to_string(unitsize) + " is not 1..8 bytes per sample");
    }
}

}  // namespace capture
