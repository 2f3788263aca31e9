// Number and time texts of AnalyzerHelpers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/sdk/AnalyzerHelpers.h"
#include "host/types/WideInt.h"
#include "host/types/WordWidth.h"

namespace {

// Copies `text` into the caller's buffer, cut to fit and always terminated.
void CopyOut(const std::string& text, char* out, U32 max_length) {
    if (out == nullptr || max_length == 0) return;
    const std::size_t n = text.size() < max_length - 1 ? text.size() : max_length - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

void CopyOut(const char* text, char* out, U32 max_length) {
    if (out == nullptr || max_length == 0) return;
    const std::size_t length = std::strlen(text);
    const std::size_t n = length < max_length - 1 ? length : max_length - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

U32 ClampBits(U32 bits) {
    return std::clamp(bits, kMinBitsPerWord, kMaxBitsPerWord);
}

std::string HexText(U64 number, U32 bits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // ceil(bits / 4) digits, more where the number does not fit in them.
    U32 digits = (bits + 3) / 4;
    while (digits < 16 && (number >> (4 * digits)) != 0) ++digits;
    std::string text(2 + digits, '0');
    text[1] = 'x';
    for (U32 i = 0; i < digits; ++i) text[1 + digits - i] = kDigits[(number >> (4 * i)) & 0xF];
    return text;
}

std::string AsciiText(U64 number, U32 bits) {
    // The comma and the quote are shown in hexadecimal, like the control characters, so
    // that no text breaks a line of the CSV form, which has no quoting.
    if (number >= 0x20 && number <= 0x7E && number != ',' && number != '"') {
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
    if (sample_rate_hz == 0) {
        CopyOut("0", result_string, result_string_max_length);
        return;
    }
    // D = ceil(log10(rate)) decimals, so that one sample is always visible.
    unsigned decimals = 0;
    U128 scale = 1;
    while (scale < sample_rate_hz) {
        scale *= 10;
        ++decimals;
    }
    const bool negative = sample < trigger_sample;
    const U64 distance = negative ? trigger_sample - sample : sample - trigger_sample;
    // Rounded to the nearest unit of 10^-D s, halves away from zero; in 64 bits where the
    // product fits (any capture shorter than about a day at 100 MHz), else in 128.
    const U64 scale64 = static_cast<U64>(scale);
    U128 whole;
    U64 fraction;
    bool zero;
    if (distance <= (~U64{0} - sample_rate_hz) / 2 / scale64) {
        const U64 units = (distance * scale64 * 2 + sample_rate_hz) / (U64{2} * sample_rate_hz);
        whole = units / scale64;
        fraction = units % scale64;
        zero = units == 0;
    } else {
        const U128 units =
            (U128{distance} * scale * 2 + sample_rate_hz) / (U128{2} * sample_rate_hz);
        whole = units / scale;
        fraction = static_cast<U64>(units % scale);
        zero = units == 0;
    }

    // Digits are written from the end: the fraction, the point, the whole part, the sign.
    char text[64];
    char* at = text + sizeof text;
    *--at = '\0';
    for (unsigned i = 0; i < decimals; ++i) {
        *--at = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    if (decimals > 0) *--at = '.';
    if (whole <= ~U64{0}) {
        U64 w = static_cast<U64>(whole);
        do {
            *--at = static_cast<char>('0' + w % 10);
            w /= 10;
        } while (w != 0);
    } else {
        do {
            *--at = static_cast<char>('0' + static_cast<int>(whole % 10));
            whole /= 10;
        } while (whole != 0);
    }
    if (negative && !zero) *--at = '-';
    CopyOut(at, result_string, result_string_max_length);
}
