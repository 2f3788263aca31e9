// DataBuilder assembles words from sampled bits and BitExtractor hands them out again, in
// either bit order and at every width from 1 to 64.
#include <gtest/gtest.h>

#include <vector>

#include "host/sdk/DataBuilder.h"

namespace {

std::vector<BitState> Bits(std::initializer_list<int> levels) {
    std::vector<BitState> bits;
    for (int l : levels) bits.push_back(l ? BIT_HIGH : BIT_LOW);
    return bits;
}

// The builder writes through the pointer handed to Reset, so `word` has to outlive the AddBit
// calls. It can be read after any of them, with no closing step.
U64 Build(ShiftOrder order, U32 width, const std::vector<BitState>& bits) {
    U64 word = 0xDEADBEEF;  // Reset clears whatever was there
    DataBuilder builder;
    builder.Reset(&word, order, width);
    for (BitState b : bits) builder.AddBit(b);
    return word;
}

TEST(DataBuilder, AssemblesInBothOrders) {
    struct Case {
        ShiftOrder order;
        U32 width;
        std::vector<BitState> bits;
        U64 expected;
    };
    // The single high bit comes first in one list and last in the other, and both must land on bit
    // 63, the top of a full word.
    std::vector<BitState> msb64(64, BIT_LOW), lsb64(64, BIT_LOW);
    msb64[0] = BIT_HIGH;
    lsb64[63] = BIT_HIGH;
    // The first two cases feed the same bits. MSB first reads them as 0100 1100, 0x4C; LSB first
    // puts the highs at bits 1, 4 and 5, 2 + 16 + 32 = 0x32.
    const Case cases[] = {
        {MSB_FIRST, 8, Bits({0, 1, 0, 0, 1, 1, 0, 0}), 0x4C},
        {LSB_FIRST, 8, Bits({0, 1, 0, 0, 1, 1, 0, 0}), 0x32},
        {MSB_FIRST, 1, Bits({1}), 1},
        {LSB_FIRST, 1, Bits({1}), 1},
        {MSB_FIRST, 2, Bits({1, 0}), 2},
        {LSB_FIRST, 2, Bits({1, 0}), 1},
        {MSB_FIRST, 64, msb64, U64{1} << 63},
        {LSB_FIRST, 64, lsb64, U64{1} << 63},
        {MSB_FIRST, 64, std::vector<BitState>(64, BIT_HIGH), ~U64{0}},
        // Bits past the width are ignored.
        {MSB_FIRST, 4, Bits({1, 0, 1, 1, 1, 1, 1}), 0xB},
        {LSB_FIRST, 4, Bits({1, 0, 1, 1, 1, 1, 1}), 0xD},
        {MSB_FIRST, 1, Bits({0, 1, 1}), 0},
        // Fewer bits than the width: the missing low (MSB) or high (LSB) bits stay 0.
        {MSB_FIRST, 8, Bits({1, 1}), 0xC0},
        {LSB_FIRST, 8, Bits({1, 1}), 0x03},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Build(c.order, c.width, c.bits), c.expected)
            << "order " << c.order << ", width " << c.width;
    }
}

TEST(DataBuilder, ResetStartsANewWord) {
    U64 word = 0;
    DataBuilder builder;
    builder.Reset(&word, MSB_FIRST, 4);
    for (int i = 0; i < 4; ++i) builder.AddBit(BIT_HIGH);
    EXPECT_EQ(word, 0xFu);
    builder.Reset(&word, LSB_FIRST, 4);
    // Reset itself clears the word, before a bit is added.
    EXPECT_EQ(word, 0u);
    // The new order holds from the first bit: LSB first sets bit 0, where MSB first at width 4
    // would have given 8.
    builder.AddBit(BIT_HIGH);
    EXPECT_EQ(word, 1u);
}

TEST(BitExtractor, HandsOutBitsInOrderThenLow) {
    struct Case {
        U64 value;
        ShiftOrder order;
        U32 width;
        std::vector<BitState> bits;  // followed by LOW for ever
    };
    // 0x4C is 0100 1100, handed out from the right end for LSB first. For 0xF0 at width 4 only the
    // low four bits count, and they are all 0.
    const Case cases[] = {
        {0x4C, MSB_FIRST, 8, Bits({0, 1, 0, 0, 1, 1, 0, 0})},
        {0x4C, LSB_FIRST, 8, Bits({0, 0, 1, 1, 0, 0, 1, 0})},
        {1, MSB_FIRST, 1, Bits({1})},
        {0xFF, MSB_FIRST, 1, Bits({1})},  // only bit 0 belongs to a 1-bit word
        {0xF0, MSB_FIRST, 4, Bits({0, 0, 0, 0})},
        {U64{1} << 63, MSB_FIRST, 64, Bits({1, 0, 0})},
    };
    for (const Case& c : cases) {
        BitExtractor extractor(c.value, c.order, c.width);
        // Three calls more than the width check that a used-up extractor goes on giving low.
        for (std::size_t i = 0; i < c.width + 3; ++i) {
            const BitState expected = i < c.bits.size() ? c.bits[i] : BIT_LOW;
            EXPECT_EQ(extractor.GetNextBit(), expected) << "value " << c.value << " bit " << i;
        }
    }
}

TEST(BitExtractor, RoundTripsThroughDataBuilder) {
    const U64 values[] = {0, 1, 0x4C, 0x8000000000000001ull, 0x0123456789ABCDEFull, ~U64{0}};
    for (U32 width : {1u, 7u, 8u, 9u, 32u, 63u, 64u}) {
        // Shifting a U64 by 64 is undefined in C++, so the full width gets its mask separately.
        const U64 mask = width == 64 ? ~U64{0} : (U64{1} << width) - 1;
        for (ShiftOrder order : {MSB_FIRST, LSB_FIRST}) {
            for (U64 value : values) {
                BitExtractor extractor(value, order, width);
                U64 word = 0;
                DataBuilder builder;
                builder.Reset(&word, order, width);
                for (U32 i = 0; i < width; ++i) builder.AddBit(extractor.GetNextBit());
                // Bits above the width do not survive the trip: 0x0123456789ABCDEF at width 7
                // comes back as 0x6F. Both sides must use the same order, or the bits would return
                // reversed.
                EXPECT_EQ(word, value & mask) << "width " << width << " order " << order;
            }
        }
    }
}

}  // namespace
