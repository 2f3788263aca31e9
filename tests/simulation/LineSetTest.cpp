// Which lines the simulation hands the host, in which order and at which starting levels.
#include <gtest/gtest.h>

#include "SimulationHarness.h"

namespace simulation_test {
namespace {

// A choice of lines in use and the array it must give. A line left out leaves no gap: with MISO
// and ENABLE off, MOSI is entry 0 and CLOCK entry 1. CLOCK has no flag because it is part of every
// row.
struct LineSetCase {
    const char* name;
    bool use_mosi;
    bool use_miso;
    bool use_enable;
    std::vector<U32> lines;  // capture lines of the array, in array order
};

class LineSet : public ::testing::TestWithParam<LineSetCase> {};

TEST_P(LineSet, ArrayHoldsTheLinesInUseInMisoMosiClockEnableOrder) {
    const LineSetCase& c = GetParam();
    Options options;
    options.use_mosi = c.use_mosi;
    options.use_miso = c.use_miso;
    options.use_enable = c.use_enable;
    Simulation sim(options);

    const U32 count = sim.Fill(1);
    // Asserted because the loop uses the returned count to index both the array and the expected
    // lines.
    ASSERT_EQ(count, c.lines.size());
    ASSERT_NE(sim.Array(), nullptr);
    for (U32 i = 0; i < count; ++i) {
        EXPECT_EQ(sim.Array()[i].GetChannel(), Channel(CAPTURE_DEVICE_ID, c.lines[i]))
            << "entry " << i;
        // Every entry has to carry the same sample rate, whichever lines are in use.
        EXPECT_EQ(sim.Array()[i].GetSampleRate(), kStandardRate);
    }
}

// The six rows are all combinations with at least one data line, each with and without ENABLE.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineSet,
    ::testing::Values(
        LineSetCase{"All", true, true, true, {kMisoLine, kMosiLine, kClockLine, kEnableLine}},
        LineSetCase{"NoEnable", true, true, false, {kMisoLine, kMosiLine, kClockLine}},
        LineSetCase{"MosiOnly", true, false, true, {kMosiLine, kClockLine, kEnableLine}},
        LineSetCase{"MisoOnly", false, true, true, {kMisoLine, kClockLine, kEnableLine}},
        LineSetCase{"MosiOnlyNoEnable", true, false, false, {kMosiLine, kClockLine}},
        LineSetCase{"MisoOnlyNoEnable", false, true, false, {kMisoLine, kClockLine}}),
    CaseName());

TEST(LineSet, LinesStartInactive) {
    // All four combinations are run, so a starting level that was fixed or taken from the wrong
    // setting fails in at least one of them.
    for (const BitState clock_idle : {BIT_LOW, BIT_HIGH}) {
        for (const BitState enable_active : {BIT_LOW, BIT_HIGH}) {
            Options options;
            options.clock_inactive_level = clock_idle;
            options.enable_active_level = enable_active;
            Simulation sim(options);
            // A request for a single sample is enough for the lines to be set up.
            sim.Fill(1);
            EXPECT_EQ(sim.Line(kMosiLine)->GetInitialBitState(), BIT_LOW);
            EXPECT_EQ(sim.Line(kMisoLine)->GetInitialBitState(), BIT_LOW);
            EXPECT_EQ(sim.Line(kClockLine)->GetInitialBitState(), clock_idle);
            // ENABLE starts at the opposite of its active level: active low means that it starts
            // high. The data lines start low in all four combinations.
            EXPECT_EQ(sim.Line(kEnableLine)->GetInitialBitState(), Invert(enable_active));
        }
    }
}

TEST(LineSet, ClockIsSimulatedEvenWithoutAClockChannel) {
    Options options;
    Simulation sim(options);
    // Changed after the simulation is built but before the first request, and still seen in the
    // array. The entry has to be found by its index 2, as it no longer has a capture line to look
    // it up by.
    sim.Analyzer().settings->clock_channel = UndefinedChannel();
    ASSERT_EQ(sim.Fill(SampleAt(10) + 1), 4u);
    EXPECT_EQ(sim.Array()[2].GetChannel(), UndefinedChannel());
    // One transaction of four words with 8 bits each and two clock edges per bit: 4 * 8 * 2 = 64.
    EXPECT_EQ(sim.Array()[2].GetTransitions().size(), 64u);
}

TEST(LineSet, LinesLeftOutDoNotChangeTheTimingOfTheOthers) {
    Options all;
    Simulation full(all);
    // The first transaction starts at 10 and the next one 52 later, at 62. Asking for one sample
    // beyond that brings in the second transaction, so the gap between the two is compared as
    // well.
    full.Fill(SampleAt(62) + 1);

    Options mosi_only;
    mosi_only.use_miso = false;
    mosi_only.use_enable = false;
    Simulation reduced(mosi_only);
    reduced.Fill(SampleAt(62) + 1);

    Options miso_only;
    // ENABLE stays in use here, unlike in the MOSI run, so that its transitions can be compared
    // with those of the full run.
    miso_only.use_mosi = false;
    Simulation other(miso_only);
    other.Fill(SampleAt(62) + 1);

    // Without ENABLE the transactions are separated only by their rests, at the same times.
    EXPECT_EQ(reduced.ClockSample(), full.ClockSample());
    EXPECT_EQ(reduced.Transitions(kClockLine), full.Transitions(kClockLine));
    // Equal transitions mean that the words on MOSI are the same too, not just their timing:
    // leaving out MISO must not shift the data sent on the other line.
    EXPECT_EQ(reduced.Transitions(kMosiLine), full.Transitions(kMosiLine));
    EXPECT_EQ(other.Transitions(kClockLine), full.Transitions(kClockLine));
    EXPECT_EQ(other.Transitions(kMisoLine), full.Transitions(kMisoLine));
    EXPECT_EQ(other.Transitions(kEnableLine), full.Transitions(kEnableLine));
}

}  // namespace
}  // namespace simulation_test
