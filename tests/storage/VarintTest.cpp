// The host's varint and zig-zag coding (host/model/Varint.h) that the edge store, the results
// store's markers and the view page share: a table of values and their bytes, read back by
// both readers, the value*2+bit form past 64 bits, and the view's byte stream.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "host/model/Varint.h"
#include "host/types/WideInt.h"
#include "view/ByteStream.h"

namespace {

using Bytes = std::vector<U8>;

constexpr U64 kTop = U64{1} << 63;
constexpr U64 kAll = ~U64{0};

// `head`, then `fill` `count` times, then `tail`: the long codes of the table.
Bytes LongCode(Bytes head, U8 fill, std::size_t count, const Bytes& tail) {
    head.insert(head.end(), count, fill);
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

template <typename Unsigned>
Bytes Put(Unsigned value) {
    Bytes bytes;
    host::PutVarint(value, [&](U8 byte) { bytes.push_back(byte); });
    return bytes;
}

// Reads one value of up to Unsigned's width from `bytes`, and how many bytes it took.
template <typename Unsigned>
Unsigned ReadBounded(const Bytes& bytes, std::size_t& taken) {
    taken = 0;
    return host::ReadBoundedVarint<Unsigned>([&](U8& byte) {
        if (taken == bytes.size()) return false;
        byte = bytes[taken++];
        return true;
    });
}

struct Case {
    U64 value;
    Bytes bytes;
};

const std::vector<Case> kCases = {
    {0, {0x00}},
    {1, {0x01}},
    {127, {0x7F}},
    {128, {0x80, 0x01}},
    {300, {0xAC, 0x02}},
    {16383, {0xFF, 0x7F}},
    {16384, {0x80, 0x80, 0x01}},
    {kTop, LongCode({}, 0x80, 9, {0x01})},
    {kAll, LongCode({}, 0xFF, 9, {0x01})},
};

TEST(Varint, ValuesCodeAsTheTableSaysAndReadBack) {
    for (const Case& c : kCases) {
        EXPECT_EQ(Put(c.value), c.bytes) << c.value;
        EXPECT_EQ(Put(U128{c.value}), c.bytes) << c.value;

        const U8* code = c.bytes.data();
        EXPECT_EQ(host::ReadVarint(code), c.value);
        EXPECT_EQ(code, c.bytes.data() + c.bytes.size()) << c.value;

        std::size_t taken = 0;
        EXPECT_EQ(ReadBounded<U64>(c.bytes, taken), c.value);
        EXPECT_EQ(taken, c.bytes.size()) << c.value;
        EXPECT_EQ(ReadBounded<U128>(c.bytes, taken), U128{c.value}) << c.value;

        view::ByteStream stream;
        stream.PutVarint(c.value);
        EXPECT_EQ(Bytes(stream.Bytes().begin(), stream.Bytes().end()), c.bytes) << c.value;
    }
}

TEST(Varint, ValuesFollowEachOtherInOneBuffer) {
    Bytes all;
    for (const Case& c : kCases) all.insert(all.end(), c.bytes.begin(), c.bytes.end());
    const U8* code = all.data();
    for (const Case& c : kCases) EXPECT_EQ(host::ReadVarint(code), c.value);
    EXPECT_EQ(code, all.data() + all.size());
}

// The markers' form: value * 2 + bit, which needs 65 bits for values from 2^63 on.
TEST(Varint, ValueAndBitPastSixtyFourBits) {
    struct BitCase {
        U64 value;
        bool bit;
        Bytes bytes;
    };
    const std::vector<BitCase> cases = {
        {0, false, {0x00}},
        {0, true, {0x01}},
        {63, true, {0x7F}},
        {64, false, {0x80, 0x01}},
        {kTop - 1, true, LongCode({}, 0xFF, 9, {0x01})},
        {kTop, false, LongCode({}, 0x80, 9, {0x02})},
        {kTop, true, LongCode({0x81}, 0x80, 8, {0x02})},
        {kAll, true, LongCode({}, 0xFF, 9, {0x03})},
    };
    for (const BitCase& c : cases) {
        Bytes bytes;
        host::PutVarintAndBit(c.value, c.bit, [&](U8 byte) { bytes.push_back(byte); });
        EXPECT_EQ(bytes, c.bytes) << c.value << " " << c.bit;
        std::size_t taken = 0;
        const U128 read = ReadBounded<U128>(bytes, taken);
        EXPECT_EQ(static_cast<U64>(read >> 1), c.value);
        EXPECT_EQ((read & 1) != 0, c.bit);
        EXPECT_EQ(taken, bytes.size());
    }
}

// A bounded reader stops where the bytes end, with what it has read so far.
TEST(Varint, BoundedReadStopsAtTheEndOfTheBytes) {
    std::size_t taken = 0;
    EXPECT_EQ(ReadBounded<U64>({0xAC}, taken), 0x2Cu);
    EXPECT_EQ(taken, 1u);
    EXPECT_EQ(ReadBounded<U128>({}, taken), U128{0});
    EXPECT_EQ(taken, 0u);
}

TEST(ZigZag, SmallStepsEitherWayCodeSmall) {
    const S64 kMin = std::numeric_limits<S64>::min();
    const S64 kMax = std::numeric_limits<S64>::max();
    const std::vector<std::pair<S64, U64>> cases = {
        {0, 0}, {-1, 1}, {1, 2}, {-2, 3}, {63, 126}, {-64, 127}, {kMax, kAll - 1}, {kMin, kAll},
    };
    for (const auto& [value, code] : cases) {
        EXPECT_EQ(host::ZigZag(value), code) << value;
        EXPECT_EQ(host::UnZigZag(code), value) << code;
    }
    view::ByteStream stream;
    stream.PutSigned(-3);
    stream.PutStep(100, 90);
    EXPECT_EQ(stream.Bytes(), std::string("\x05\x13", 2));
}

}  // namespace
