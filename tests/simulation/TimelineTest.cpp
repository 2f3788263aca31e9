// The simulated lines sample by sample against the transaction timeline: ENABLE active at
// 0, words of `bits` half periods plus a rest of 2 from 2 on, ENABLE inactive before the
// fourth word, a rest of 10 after the transaction; the first transaction starts after the
// lines have rested 10 half periods. At 10 MHz a half period is 5 samples, so the half
// steps of the clock pulses alternate between 3 and 2 samples (12.5 -> 63, 13 -> 65).
#include <gtest/gtest.h>

#include "SimulationHarness.h"

namespace simulation_test {
namespace {

// Word starts of the first transaction and of the first word of the second, for 8 bits.
const std::vector<double> kWordStarts8 = {12, 22, 32, 42, 64};

class WorkedTimeline : public ::testing::TestWithParam<DataValidEdge> {};

TEST_P(WorkedTimeline, FirstTransactionAndStartOfTheNextLandOnTheirSamples) {
    Options options;
    options.data_valid_edge = GetParam();
    Simulation sim(options);

    // One request past the end of the first transaction gives exactly two transactions.
    sim.Fill(SampleAt(62) + 1);
    ASSERT_EQ(sim.Count(), 4u);
    EXPECT_EQ(sim.ClockSample(), SampleAt(10 + 52 + 52));

    // Up to the second word of the second transaction.
    const U64 limit = SampleAt(74);
    EXPECT_EQ(Below(sim.Transitions(kEnableLine), limit), SamplesAt({10, 42, 62}));
    // MOSI 0, 1, 2, 3 then 4; each bit is set a quarter period before its sampling edge and
    // the line goes low where the word's last bit period ends. The data changes fall on the
    // same samples whichever the valid edge.
    EXPECT_EQ(Below(sim.Transitions(kMosiLine), limit),
              SamplesAt({29, 30, 38, 39, 48, 50, 69, 70}));
    // MISO 1, 2, 3, 4 then 5.
    EXPECT_EQ(Below(sim.Transitions(kMisoLine), limit),
              SamplesAt({19, 20, 28, 29, 38, 40, 47, 48, 69, 70, 71, 72}));
    EXPECT_EQ(Below(sim.Transitions(kClockLine), limit),
              SamplesAt(ClockEdgeTimes(kWordStarts8, 8, GetParam())));

    for (U32 line = 0; line < sim.Count(); ++line) {
        EXPECT_EQ(sim.Array()[line].GetCurrentSampleNumber(), SampleAt(114)) << "line " << line;
    }
}

INSTANTIATE_TEST_SUITE_P(BothValidEdges, WorkedTimeline,
                         ::testing::Values(LEADING_EDGE, TRAILING_EDGE));

TEST(Timeline, TrailingEdgeFormStartsWordFourOnTheSampleWhereEnableReturns) {
    Options options;
    options.data_valid_edge = TRAILING_EDGE;
    Simulation sim(options);
    sim.Fill(SampleAt(10) + 1);

    const std::vector<U64> enable = sim.Transitions(kEnableLine);
    const std::vector<U64> clock = sim.Transitions(kClockLine);
    ASSERT_EQ(enable.size(), 2u);
    ASSERT_EQ(clock.size(), 64u);
    EXPECT_EQ(clock[48], enable[1]);
    EXPECT_EQ(LevelAt(*sim.Line(kEnableLine), enable[1]), BIT_HIGH);
    EXPECT_EQ(LevelAt(*sim.Line(kClockLine), enable[1]), BIT_HIGH);
}

TEST(Timeline, ClockPolarityOneRestsHighAndPulsesLow) {
    Options options;
    options.clock_inactive_level = BIT_HIGH;
    Simulation sim(options);
    sim.Fill(SampleAt(10) + 1);

    const SimulationChannelDescriptor& clock = *sim.Line(kClockLine);
    EXPECT_EQ(clock.GetInitialBitState(), BIT_HIGH);
    const std::vector<double> times = ClockEdgeTimes({12, 22, 32, 42}, 8, LEADING_EDGE);
    ASSERT_EQ(clock.GetTransitions(), SamplesAt(times));
    // Low during each pulse, high between pulses and in the rests.
    for (size_t i = 0; i < times.size(); i += 2) {
        EXPECT_EQ(LevelAt(clock, SampleAt(times[i])), BIT_LOW) << "pulse " << i / 2;
        EXPECT_EQ(LevelAt(clock, SampleAt(times[i + 1])), BIT_HIGH) << "pulse " << i / 2;
    }
    EXPECT_EQ(LevelAt(clock, SampleAt(11)), BIT_HIGH);
    EXPECT_EQ(clock.GetCurrentBitState(), BIT_HIGH);
    // The data lines are as with polarity 0.
    EXPECT_EQ(sim.Transitions(kMosiLine), SamplesAt({29, 30, 38, 39, 48, 50}));
}

struct EnableCase {
    BitState active_level;
    BitState resting_level;
};

class EnablePolarity : public ::testing::TestWithParam<EnableCase> {};

TEST_P(EnablePolarity, EnableRestsInactiveAndIsActiveFromTheFirstEdgeToTheSecond) {
    Options options;
    options.enable_active_level = GetParam().active_level;
    Simulation sim(options);
    sim.Fill(SampleAt(62) + 1);

    const SimulationChannelDescriptor& enable = *sim.Line(kEnableLine);
    EXPECT_EQ(enable.GetInitialBitState(), GetParam().resting_level);
    EXPECT_EQ(enable.GetTransitions(), SamplesAt({10, 42, 62, 94}));
    EXPECT_EQ(LevelAt(enable, SampleAt(10)), GetParam().active_level);
    EXPECT_EQ(LevelAt(enable, SampleAt(41.5)), GetParam().active_level);
    EXPECT_EQ(LevelAt(enable, SampleAt(42)), GetParam().resting_level);
    EXPECT_EQ(enable.GetCurrentBitState(), GetParam().resting_level);
}

INSTANTIATE_TEST_SUITE_P(BothPolarities, EnablePolarity,
                         ::testing::Values(EnableCase{BIT_LOW, BIT_HIGH},
                                           EnableCase{BIT_HIGH, BIT_LOW}));

// One transaction of a word width and bit order, times in half periods.
struct WidthCase {
    const char* name;
    U32 bits;
    ShiftOrder order;
    std::vector<double> word_starts;
    double enable_inactive;
    double end;
    std::vector<double> mosi;  // MOSI 0, 1, 2, 3
    std::vector<double> miso;  // MISO 1, 2, 3, 4
};

class WordWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(WordWidth, OneClockPulsePerBitAndEveryBitDrawn) {
    const WidthCase& c = GetParam();
    Options options;
    options.bits_per_transfer = c.bits;
    options.shift_order = c.order;
    Simulation sim(options);
    sim.Fill(SampleAt(10) + 1);

    EXPECT_EQ(sim.ClockSample(), SampleAt(c.end));
    EXPECT_EQ(sim.Transitions(kEnableLine), SamplesAt({10, c.enable_inactive}));
    EXPECT_EQ(sim.Transitions(kClockLine),
              SamplesAt(ClockEdgeTimes(c.word_starts, c.bits, LEADING_EDGE)));
    EXPECT_EQ(sim.Transitions(kMosiLine), SamplesAt(c.mosi));
    EXPECT_EQ(sim.Transitions(kMisoLine), SamplesAt(c.miso));
}

INSTANTIATE_TEST_SUITE_P(
    Widths, WordWidth,
    ::testing::Values(
        // One bit: words of 1 + 2 half periods; the values' bit 0 is 0, 1, 0, 1 on MOSI.
        WidthCase{
            "Bits1", 1, MSB_FIRST, {12, 15, 18, 21}, 21, 34, {15, 16, 21, 22}, {12, 13, 18, 19}},
        WidthCase{
            "Bits1Lsb", 1, LSB_FIRST, {12, 15, 18, 21}, 21, 34, {15, 16, 21, 22}, {12, 13, 18, 19}},
        // 64 bits: words of 66 half periods; most significant first, bit 0 is the 64th bit.
        WidthCase{"Bits64",
                  64,
                  MSB_FIRST,
                  {12, 78, 144, 210},
                  210,
                  286,
                  {78 + 63, 78 + 64, 144 + 62, 144 + 63, 210 + 62, 210 + 64},
                  {12 + 63, 12 + 64, 78 + 62, 78 + 63, 144 + 62, 144 + 64, 210 + 61, 210 + 62}},
        WidthCase{"Bits64Lsb",
                  64,
                  LSB_FIRST,
                  {12, 78, 144, 210},
                  210,
                  286,
                  {78, 79, 144 + 1, 144 + 2, 210, 210 + 2},
                  {12, 13, 78 + 1, 78 + 2, 144, 144 + 2, 210 + 2, 210 + 3}},
        // Eight bits, least significant first: bit 0 comes first.
        WidthCase{"Bits8Lsb",
                  8,
                  LSB_FIRST,
                  {12, 22, 32, 42},
                  42,
                  62,
                  {22, 23, 33, 34, 42, 44},
                  {12, 13, 23, 24, 32, 34, 44, 45}}),
    CaseName());

TEST(Timeline, SixtyFourBitWordsCarryTheirValuesWhole) {
    Options options;
    options.bits_per_transfer = 64;
    Simulation sim(options);
    sim.Fill(SampleAt(10) + 1);
    sim.Fill(sim.ClockSample() + 1);
    sim.Fill(sim.ClockSample() + 1);

    const std::vector<U64> mosi =
        SampleWords(*sim.Line(kMosiLine), *sim.Line(kClockLine), LEADING_EDGE, 64, MSB_FIRST);
    const std::vector<U64> miso =
        SampleWords(*sim.Line(kMisoLine), *sim.Line(kClockLine), LEADING_EDGE, 64, MSB_FIRST);
    ASSERT_EQ(mosi.size(), 4u * 3u);
    for (U64 i = 0; i < mosi.size(); ++i) {
        EXPECT_EQ(mosi[i], i);
        EXPECT_EQ(miso[i], i + 1);
    }
}

}  // namespace
}  // namespace simulation_test
