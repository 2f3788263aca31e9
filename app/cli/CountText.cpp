#include "app/cli/CountText.h"

#include <charconv>
#include <string>

namespace app {

namespace {

constexpr std::size_t kMaxDigits = 20;  // of 2^64 - 1
constexpr int kExponentBound = 1000;    // far beyond what a U64 holds, either way

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int SuffixExponent(char c) {
    switch (c) {
        case 'k':
        case 'K':
            return 3;
        case 'M':
            return 6;
        case 'G':
            return 9;
        default:
            return -1;
    }
}

// The digits of `text` from `at` on; false when there are none.
bool TakeDigits(std::string_view text, std::size_t& at, std::string& digits) {
    const std::size_t start = at;
    while (at < text.size() && IsDigit(text[at])) digits += text[at++];
    return at > start;
}

}  // namespace

CountReading ReadCount(std::string_view text) {
    using Fault = CountReading::Fault;
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++at;

    // The mantissa as one string of digits, of which the last `fraction` are decimals.
    std::string digits;
    const bool whole_part = TakeDigits(text, at, digits);
    std::size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        const std::size_t before = digits.size();
        TakeDigits(text, at, digits);
        fraction = digits.size() - before;
    }
    if (!whole_part && fraction == 0) return {};

    long exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        bool exponent_negative = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            exponent_negative = text[at++] == '-';
        }
        std::string exponent_digits;
        if (!TakeDigits(text, at, exponent_digits)) return {};
        const std::size_t first = exponent_digits.find_first_not_of('0');
        if (first != std::string::npos) {
            exponent = exponent_digits.size() - first > 4
                           ? kExponentBound
                           : std::stol(exponent_digits.substr(first));
        }
        if (exponent_negative) exponent = -exponent;
    }
    if (at < text.size() && SuffixExponent(text[at]) >= 0) exponent += SuffixExponent(text[at++]);
    if (at != text.size()) return {};

    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return {Fault::None, 0};
    digits.erase(0, first);
    long shift = exponent - static_cast<long>(fraction);
    if (shift < 0) {
        const auto dropped = static_cast<std::size_t>(-shift);
        if (dropped >= digits.size() ||
            digits.find_first_not_of('0', digits.size() - dropped) != std::string::npos) {
            return {Fault::NotWhole, 0};
        }
        digits.resize(digits.size() - dropped);
        shift = 0;
    }
    if (negative) return {Fault::Negative, 0};
    if (digits.size() + static_cast<std::size_t>(shift) > kMaxDigits) return {Fault::TooLarge, 0};
    digits.append(static_cast<std::size_t>(shift), '0');
    U64 value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return {Fault::TooLarge, 0};
    return {Fault::None, value};
}

}  // namespace app
