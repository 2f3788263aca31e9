// How words are read: the four clock modes and their markers, word widths and bit orders,
// data lines not in use, and widths outside 1 to 64 from a foreign settings string.

#include <gtest/gtest.h>

#include "DecoderHarness.h"

namespace decoder_test {
namespace {

// Cases are printed by name (see DecoderHarness.h).
using decoder_test::PrintTo;

// Feeds synthetic bus captures to Decode and compares the frames, clock markers and packets that
// come back. Most tests use a BusWriter, which turns one series of Transfer calls into both the
// capture and the expected results; the two timing tests list the transitions by sample number and
// spell out the expected positions. The parameterized suites read one table row per run through
// GetParam(), and the options that shape the signals are also handed to the decoder. With a
// BusWriter, transfers go between Select and Deselect, and Finish follows the last Deselect.
struct ModeCase {
    // googletest takes only letters, digits and underscores in the name of a parameterized case,
    // and the names within one instantiation must differ.
    const char* name;
    BitState clock_inactive_level;
    DataValidEdge data_valid_edge;
    MarkerType marker;
};

class ClockMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ClockMode, SamplesOnTheRightEdgeAndMarksIt) {
    const ModeCase& c = GetParam();
    Options o;
    o.clock_inactive_level = c.clock_inactive_level;
    o.data_valid_edge = c.data_valid_edge;
    BusWriter w(o);
    w.Select();
    w.Transfer(0x4C, 0x00);
    w.Transfer(0xFF, 0x80);
    w.Deselect();
    w.Select();
    w.Transfer(0xA5, 0x5A);
    w.Deselect();

    const Decoded d = Decode(w.Finish(), o);

    ASSERT_TRUE(d.reached_end) << d.worker_error;
    EXPECT_EQ(d.frames, w.ExpectedFrames());
    EXPECT_EQ(d.clock_markers, w.ExpectedMarkers());
    // Three words of 8 bits with one marker per bit give 24. The loop below would pass on an empty
    // list, so the count has to hold first.
    ASSERT_EQ(d.clock_markers.size(), 24u);
    for (const auto& m : d.clock_markers) EXPECT_EQ(m.type, c.marker);
    // Each record holds the first and last frame of a packet: the first select period gives frames
    // 0 and 1, the second gives frame 2 alone.
    EXPECT_EQ(d.packets, (std::vector<PacketRecord>{{0, 1}, {2, 2}}));
}

// The arrow follows from both settings together. A clock resting low rises on its leading edge and
// falls on its trailing edge, and one resting high does the reverse, so the first and last rows
// both sample on rising edges.
INSTANTIATE_TEST_SUITE_P(
    Modes, ClockMode,
    ::testing::Values(ModeCase{"Cpol0Cpha0", BIT_LOW, LEADING_EDGE, UpArrow},
                      ModeCase{"Cpol0Cpha1", BIT_LOW, TRAILING_EDGE, DownArrow},
                      ModeCase{"Cpol1Cpha0", BIT_HIGH, LEADING_EDGE, DownArrow},
                      ModeCase{"Cpol1Cpha1", BIT_HIGH, TRAILING_EDGE, UpArrow}),
    CaseName());

// A plain TEST without a parameter; it runs under the suite name ClockMode, while the table's
// cases run under Modes/ClockMode.
TEST(ClockMode, TrailingEdgeFrameStartsAtTheUnmarkedLeadingEdge) {
    Bus bus;
    bus.enable = {BIT_HIGH, {100, 190}};
    bus.clock = {BIT_LOW, {110, 120, 130, 140}};
    // MOSI rises between the last leading edge (130) and the last trailing edge (140). Sampling at
    // 120 and 140 reads 0 then 1, which makes the word 1; sampling at 110 and 130 would read 0
    // twice.
    bus.mosi = {BIT_LOW, {135}};
    bus.sample_count = 200;
    Options o = TwoBitMosiOnly();
    o.data_valid_edge = TRAILING_EDGE;

    const Decoded d = Decode(bus, o);

    ASSERT_TRUE(d.reached_end) << d.worker_error;
    EXPECT_EQ(d.frames, (std::vector<FrameRecord>{Word(110, 140, 1)}));
    EXPECT_EQ(d.clock_markers, Markers(DownArrow, {120, 140}));
}

struct OneBitCase {
    const char* name;
    DataValidEdge data_valid_edge;
    // Sample of the first word's marker; the second word's marker lies one clock period, 20
    // samples, later.
    U64 marker_at;
    MarkerType marker;
};

class OneBitWords : public ::testing::TestWithParam<OneBitCase> {};

TEST_P(OneBitWords, RunFromLeadingToTrailingEdgeWithOneMarker) {
    const OneBitCase& c = GetParam();
    Bus bus;
    bus.enable = {BIT_HIGH, {100, 190}};
    bus.clock = {BIT_LOW, {110, 120, 130, 140}};
    // Both lines change at 125, between the two clock pulses, so either edge of a pulse reads the
    // same bit. MOSI gives 1 then 0 and MISO 0 then 1 in both phases, which leaves the marker's
    // position and arrow as the only difference between the cases.
    bus.mosi = {BIT_HIGH, {125}};
    bus.miso = {BIT_LOW, {125}};
    bus.sample_count = 200;
    Options o;
    o.bits_per_transfer = 1;
    o.data_valid_edge = c.data_valid_edge;

    const Decoded d = Decode(bus, o);

    ASSERT_TRUE(d.reached_end) << d.worker_error;
    EXPECT_EQ(d.frames, (std::vector<FrameRecord>{Word(110, 120, 1, 0), Word(130, 140, 0, 1)}));
    EXPECT_EQ(d.clock_markers, Markers(c.marker, {c.marker_at, c.marker_at + 20}));
}

INSTANTIATE_TEST_SUITE_P(Phases, OneBitWords,
                         ::testing::Values(OneBitCase{"Leading", LEADING_EDGE, 110, UpArrow},
                                           OneBitCase{"Trailing", TRAILING_EDGE, 120, DownArrow}),
                         CaseName());

struct WidthCase {
    const char* name;
    U32 bits;
    ShiftOrder shift_order;
    DataValidEdge data_valid_edge;
    U64 mosi;
    U64 miso;
};

class WordWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(WordWidth, AssemblesRightAlignedWordsInTheBitOrder) {
    const WidthCase& c = GetParam();
    Options o;
    o.bits_per_transfer = c.bits;
    o.shift_order = c.shift_order;
    o.data_valid_edge = c.data_valid_edge;
    BusWriter w(o);
    w.Select();
    w.Transfer(c.mosi, c.miso);
    // The same two values with the lines swapped, so each line carries both patterns.
    w.Transfer(c.miso, c.mosi);
    w.Deselect();

    const Decoded d = Decode(w.Finish(), o);

    ASSERT_TRUE(d.reached_end) << d.worker_error;
    ASSERT_EQ(d.frames.size(), 2u);
    EXPECT_EQ(d.frames, w.ExpectedFrames());
    EXPECT_EQ(d.clock_markers, w.ExpectedMarkers());
    EXPECT_EQ(d.packets, (std::vector<PacketRecord>{{0, 1}}));
}

// Values must fit their width. Some show a wrong bit order: 0x4C sent LSB first but assembled MSB
// first would come out as 0x32. Others show a lost top bit: 0x1A5 cut to 8 bits would be 0xA5. The
// 63-bit and 64-bit rows set the highest bit of the word on at least one line.
INSTANTIATE_TEST_SUITE_P(
    Widths, WordWidth,
    ::testing::Values(
        WidthCase{"Bits2Msb", 2, MSB_FIRST, LEADING_EDGE, 0x2, 0x1},
        WidthCase{"Bits7Lsb", 7, LSB_FIRST, LEADING_EDGE, 0x41, 0x3E},
        WidthCase{"Bits8Msb", 8, MSB_FIRST, LEADING_EDGE, 0x4C, 0x80},
        WidthCase{"Bits8Lsb", 8, LSB_FIRST, LEADING_EDGE, 0x4C, 0x80},
        WidthCase{"Bits8LsbTrailing", 8, LSB_FIRST, TRAILING_EDGE, 0x01, 0xFE},
        WidthCase{"Bits9Msb", 9, MSB_FIRST, LEADING_EDGE, 0x1A5, 0x0FF},
        WidthCase{"Bits16MsbTrailing", 16, MSB_FIRST, TRAILING_EDGE, 0x5A6B, 0x8001},
        WidthCase{"Bits32Lsb", 32, LSB_FIRST, LEADING_EDGE, 0xDEADBEEF, 0x00000001},
        WidthCase{"Bits63Msb", 63, MSB_FIRST, LEADING_EDGE, 0x4000000000000001, 0x2AAAAAAAAAAAAAAA},
        WidthCase{"Bits64Msb", 64, MSB_FIRST, LEADING_EDGE, 0x8000000000000001, 0xFEDCBA9876543210},
        WidthCase{"Bits64LsbTrailing", 64, LSB_FIRST, TRAILING_EDGE, 0x8000000000000001,
                  0xFFFFFFFFFFFFFFFF}),
    CaseName());

struct DataLinesCase {
    const char* name;
    bool use_mosi;
    bool use_miso;
};

class DataLinesInUse : public ::testing::TestWithParam<DataLinesCase> {};

TEST_P(DataLinesInUse, LineNotInUseReadsAsZero) {
    const DataLinesCase& c = GetParam();
    Options o;
    o.use_mosi = c.use_mosi;
    o.use_miso = c.use_miso;
    BusWriter w(o);
    w.Select();
    w.Transfer(0x4C, 0xB3);
    w.Deselect();

    const Decoded d = Decode(w.Finish(), o);

    ASSERT_TRUE(d.reached_end) << d.worker_error;
    // Holds in all four cases, even with neither data line in use: the word is still framed. It
    // also guards the frames[0] accesses below.
    ASSERT_EQ(d.frames.size(), 1u);
    EXPECT_EQ(d.frames[0].data1, c.use_mosi ? 0x4Cu : 0u);
    EXPECT_EQ(d.frames[0].data2, c.use_miso ? 0xB3u : 0u);
    EXPECT_EQ(d.clock_markers, w.ExpectedMarkers());
}

INSTANTIATE_TEST_SUITE_P(Lines, DataLinesInUse,
                         ::testing::Values(DataLinesCase{"Both", true, true},
                                           DataLinesCase{"MosiOnly", true, false},
                                           DataLinesCase{"MisoOnly", false, true},
                                           DataLinesCase{"Neither", false, false}),
                         CaseName());

struct ForeignWidthCase {
    const char* name;
    U32 setting;
    // Width the decoder is expected to use in place of the setting.
    U32 decoded_as;
};

class ForeignWordWidth : public ::testing::TestWithParam<ForeignWidthCase> {};

TEST_P(ForeignWordWidth, IsReadAsTheNearestValidWidth) {
    const ForeignWidthCase& c = GetParam();
    Options o;
    o.bits_per_transfer = c.setting;
    BusWriter w(o);
    w.Select();
    // The width is passed with each transfer because the one in the options is out of range here;
    // the signal thus carries words of the width that the decoder should fall back to.
    w.Transfer(0xDEADBEEFCAFEF00D, 0x0123456789ABCDEF, c.decoded_as);
    w.Transfer(0x0123456789ABCDEF, 0xDEADBEEFCAFEF00D, c.decoded_as);
    w.Deselect();

    const Decoded d = Decode(w.Finish(), o);

    ASSERT_TRUE(d.reached_end) << d.worker_error;
    EXPECT_EQ(d.frames, w.ExpectedFrames());
    EXPECT_EQ(d.clock_markers, w.ExpectedMarkers());
}

// Zero goes up to 1 and anything above 64 comes down to 64. 65 is the first value past the upper
// limit, and 0xFFFFFFFF is the largest that a U32 holds.
INSTANTIATE_TEST_SUITE_P(Widths, ForeignWordWidth,
                         ::testing::Values(ForeignWidthCase{"Zero", 0, 1},
                                           ForeignWidthCase{"SixtyFive", 65, 64},
                                           ForeignWidthCase{"Thousand", 1000, 64},
                                           ForeignWidthCase{"Largest", 0xFFFFFFFF, 64}),
                         CaseName());

}  // namespace
}  // namespace decoder_test
