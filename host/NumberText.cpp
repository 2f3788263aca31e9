// Number and time texts of AnalyzerHelpers.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/AnalyzerHelpers.h"
#include "host/WideInt.h"

namespace {

// Copies `text` into the caller's buffer, cut to fit and always terminated.
void CopyOut(const std::string& text, char* out, U32 max_length) {
    if (out == nullptr || max_length == 0) return;
    // One byte is kept for the terminator: "0x4C" in a buffer of 4 becomes "0x4".
    const std::size_t n = text.size() < max_length - 1 ? text.size() : max_length - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Zero counts as one bit so that binary text has a digit; the cap at 64 keeps its shifts below the
// width of U64.
U32 ClampBits(U32 bits) { return bits == 0 ? 1 : (bits > 64 ? 64 : bits); }

std::string HexText(U64 number, U32 bits) {
    char buffer[32];
    // Rounded up to whole hex digits: 8 bits give 2, 9 bits give 3. This is a minimum width, so a
    // larger number still shows in full.
    const int digits = static_cast<int>((bits + 3) / 4);
    std::snprintf(buffer, sizeof buffer, "0x%0*llX", digits, static_cast<unsigned long long>(number));
    return buffer;
}

std::string AsciiText(U64 number, U32 bits) {
    // The comma is shown in hexadecimal so that no text breaks a CSV line.
    if (number >= 0x20 && number <= 0x7E && number != ',') {
        return std::string(1, static_cast<char>(number));
    }
    return HexText(number, bits);
}

}  // namespace

void AnalyzerHelpers::GetNumberString(U64 number, DisplayBase display_base, U32 num_data_bits,
                                      char* result_string, U32 result_string_max_length) {
    const U32 bits = ClampBits(num_data_bits);
    std::string text;
    switch (display_base) {
        case Decimal:
            text = std::to_string(number);
            break;
        case Binary:
            text = "0b";
            // Shows just the low `bits` bits, highest first: 5 in 4 bits is 0b0101.
            for (U32 i = bits; i-- > 0;) text += ((number >> i) & 1) ? '1' : '0';
            break;
        case ASCII:
            text = AsciiText(number, bits);
            break;
        case AsciiHex:
            text = AsciiText(number, bits) + " (" + HexText(number, bits) + ")";
            break;
        case Hexadecimal:
        default:
            text = HexText(number, bits);
            break;
    }
    CopyOut(text, result_string, result_string_max_length);
}

void AnalyzerHelpers::GetTimeString(U64 sample, U64 trigger_sample, U32 sample_rate_hz,
                                    char* result_string, U32 result_string_max_length) {
    // The rate is a divisor below.
    if (sample_rate_hz == 0) {
        CopyOut("0", result_string, result_string_max_length);
        return;
    }
    // D = ceil(log10(rate)) decimals, so that one sample is always visible.
    unsigned decimals = 0;
    // At 1 MHz the loop ends with scale 1'000'000 and 6 decimals, at 3 MHz with 10'000'000 and 7.
    // A rate of 1 leaves no decimals.
    U128 scale = 1;
    while (scale < sample_rate_hz) {
        scale *= 10;
        ++decimals;
    }
    const bool negative = sample < trigger_sample;
    // The smaller is taken from the larger because unsigned subtraction would wrap. The product
    // below can pass 64 bits, hence U128. At a rate of 3, a distance of 2 gives (2 * 10 * 2 + 3) /
    // 6 = 7 tenths.
    const U128 distance = negative ? trigger_sample - sample : sample - trigger_sample;
    // Rounded to the nearest unit of 10^-D s, halves away from zero.
    const U128 units = (distance * scale * 2 + sample_rate_hz) / (U128{2} * sample_rate_hz);
    const U128 whole = units / scale;
    const U128 fraction = units % scale;

    // Digits come lowest first, so each goes in at the front; the do loop gives "0" for zero.
    auto digits = [](U128 v, unsigned min_width) {
        std::string s;
        do {
            s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
            v /= 10;
        } while (v != 0);
        while (s.size() < min_width) s.insert(s.begin(), '0');
        return s;
    };
    std::string text = (negative && units != 0) ? "-" : "";
    text += digits(whole, 1);
    // Padding keeps the fraction's leading zeros: 1'000'064 samples at 1 MHz read 1.000064, not
    // 1.64.
    if (decimals > 0) text += "." + digits(fraction, decimals);
    CopyOut(text, result_string, result_string_max_length);
}
