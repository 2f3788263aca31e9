// Where well-formed UTF-8 begins and ends, for the texts that quobe-spi and its view page
// show from a capture (probe and wire names, bytes quoted in messages), which may hold any
// bytes at all:
//
//   "A"           -> 1        "\xC3\xA9" (e acute) -> 2     "\xE2\x82\xAC" (euro) -> 3
//   "\x80" stray  -> 0        "\xC0\xAF" overlong  -> 0     "\xED\xA0\x80" surrogate -> 0
#pragma once

#include <cstddef>
#include <string_view>

namespace host {

// The length of the well-formed UTF-8 sequence that starts at `text[at]` (1 to 4), or 0
// when the bytes there are none: a continuation byte out of place, an overlong form, a
// surrogate, a code point above U+10FFFF or a sequence cut short.
inline std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;  // the bounds of the second byte, narrower for some leads
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // not overlong
        if (lead == 0xED) high = 0x9F;  // not a surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // not overlong
        if (lead == 0xF4) high = 0x8F;  // not above U+10FFFF
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

}  // namespace host
