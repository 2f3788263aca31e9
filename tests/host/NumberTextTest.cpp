// AnalyzerHelpers::GetNumberString: the text of every display base at the word widths the
// plug-in uses, the characters it must never write, and the cut-off at the buffer's end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/sdk/AnalyzerHelpers.h"

namespace {

// The returned string ends at the first terminator, so GetNumberString must write one. The buffer
// has room to spare: the longest text, binary at 64 bits, takes 66 characters plus the terminator.
// Missing output would show up as '#' characters.
std::string NumberText(U64 value, DisplayBase base, U32 bits) {
    char buffer[128];
    std::memset(buffer, '#', sizeof buffer);
    AnalyzerHelpers::GetNumberString(value, base, bits, buffer, 128);
    return buffer;
}

struct Case {
    U64 value;
    U32 bits;
    const char* hex;
    const char* dec;
    const char* bin;
    const char* ascii;
    const char* ascii_hex;
};

// Hexadecimal rounds the digits up to cover the width, so 9 bits give three: 0x041. Binary writes
// one digit per bit, and decimal ignores the width. ASCII falls back to the hexadecimal text when
// the whole value is not an allowed character: 0x141 must not be cut to 0x41 and shown as "A".
// AsciiHex adds the hexadecimal text in brackets, even after such a fallback.
const Case kCases[] = {
    {0x4C, 8, "0x4C", "76", "0b01001100", "L", "L (0x4C)"},
    {0x00, 8, "0x00", "0", "0b00000000", "0x00", "0x00 (0x00)"},
    {0x1, 1, "0x1", "1", "0b1", "0x1", "0x1 (0x1)"},
    {0x0, 1, "0x0", "0", "0b0", "0x0", "0x0 (0x0)"},
    {0xA, 4, "0xA", "10", "0b1010", "0xA", "0xA (0xA)"},
    {0x141, 9, "0x141", "321", "0b101000001", "0x141", "0x141 (0x141)"},
    {0x041, 9, "0x041", "65", "0b001000001", "A", "A (0x041)"},
    {0x041, 12, "0x041", "65", "0b000001000001", "A", "A (0x041)"},
    {0xABC, 12, "0xABC", "2748", "0b101010111100", "0xABC", "0xABC (0xABC)"},
    {~U64{0}, 64, "0xFFFFFFFFFFFFFFFF", "18446744073709551615",
     "0b1111111111111111111111111111111111111111111111111111111111111111", "0xFFFFFFFFFFFFFFFF",
     "0xFFFFFFFFFFFFFFFF (0xFFFFFFFFFFFFFFFF)"},
    {0x7E, 64, "0x000000000000007E", "126",
     "0b0000000000000000000000000000000000000000000000000000000001111110", "~",
     "~ (0x000000000000007E)"},
    // Printable range ends: blank and tilde are characters, DEL and the comma are not.
    {0x20, 8, "0x20", "32", "0b00100000", " ", "  (0x20)"},
    {0x7F, 8, "0x7F", "127", "0b01111111", "0x7F", "0x7F (0x7F)"},
    {',', 8, "0x2C", "44", "0b00101100", "0x2C", "0x2C (0x2C)"},
    {'\n', 8, "0x0A", "10", "0b00001010", "0x0A", "0x0A (0x0A)"},
    // The quote, like the comma, would break a line of the CSV form.
    {'"', 8, "0x22", "34", "0b00100010", "0x22", "0x22 (0x22)"},
};

TEST(NumberText, EveryBaseAndWidth) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value << ", " << c.bits << " bits");
        EXPECT_EQ(NumberText(c.value, Hexadecimal, c.bits), c.hex);
        EXPECT_EQ(NumberText(c.value, Decimal, c.bits), c.dec);
        EXPECT_EQ(NumberText(c.value, Binary, c.bits), c.bin);
        EXPECT_EQ(NumberText(c.value, ASCII, c.bits), c.ascii);
        EXPECT_EQ(NumberText(c.value, AsciiHex, c.bits), c.ascii_hex);
    }
}

TEST(NumberText, BinaryHasExactlyTheWordWidth) {
    for (U32 bits = 1; bits <= 64; ++bits) {
        // The value has all 64 bits set, so bits above the width must be dropped: a width of 3
        // gives "0b111". Width 64 is the edge, as shifting a 64-bit value by 64 is undefined in
        // C++.
        const std::string text = NumberText(~U64{0}, Binary, bits);
        EXPECT_EQ(text, "0b" + std::string(bits, '1')) << bits;
    }
}

TEST(NumberText, NeverBreaksACsvLine) {
    const DisplayBase bases[] = {Binary, Decimal, Hexadecimal, ASCII, AsciiHex};
    for (DisplayBase base : bases) {
        // The values run up to 511, so at 8 bits half of them are wider than the word. Such values
        // must not let a comma, a quote or a line break through either.
        for (U64 value = 0; value < 0x200; ++value) {
            for (U32 bits : {8u, 9u, 16u}) {
                const std::string text = NumberText(value, base, bits);
                EXPECT_EQ(text.find_first_of(",\"\n\r"), std::string::npos)
                    << "base " << base << " value " << value << ": " << text;
            }
        }
    }
}

// The buffer is never written past its length and always ends in a terminator.
TEST(NumberText, CutOffAtTheBufferLength) {
    struct CutCase {
        DisplayBase base;
        U32 length;
        const char* expected;
    };
    // The length counts the terminator. Length 5 leaves four characters, so "L (0x4C)" becomes "L
    // (0", while "0x4C" just fits and "76" is not padded. Length 1 has room for the terminator
    // alone.
    const CutCase cases[] = {
        {AsciiHex, 1, ""},   {AsciiHex, 5, "L (0"}, {Hexadecimal, 5, "0x4C"},
        {Binary, 5, "0b01"}, {Decimal, 1, ""},      {Decimal, 5, "76"},
    };
    for (const CutCase& c : cases) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        AnalyzerHelpers::GetNumberString(0x4C, c.base, 8, buffer, c.length);
        EXPECT_STREQ(buffer, c.expected) << "length " << c.length;
        // Bytes from the given length on must still hold the fill character; the buffer is longer
        // than every length in the table, so there are some to check.
        for (std::size_t i = c.length; i < sizeof buffer; ++i) {
            EXPECT_EQ(buffer[i], '#') << "written past length " << c.length << " at " << i;
        }
    }
    // With length 0 there is no room even for a terminator, so nothing may be written.
    char untouched[4] = {'#', '#', '#', '#'};
    AnalyzerHelpers::GetNumberString(0x4C, Hexadecimal, 8, untouched, 0);
    // The array has no terminator, so the string is built with an explicit count.
    EXPECT_EQ(std::string(untouched, 4), "####");
    AnalyzerHelpers::GetNumberString(0x4C, Hexadecimal, 8, nullptr, 128);  // no crash
}

}  // namespace
