// Successive requests of the host: one configuration, a continuing stream, nothing added for
// samples already covered, and the framing settings read live at transaction and word starts.
#include <gtest/gtest.h>

#include "SimulationHarness.h"

namespace simulation_test {
namespace {

TEST(Requests, AFirstRequestInsideTheOpeningRestOnlyConfigures) {
    Options options;
    Simulation sim(options);
    EXPECT_EQ(sim.Fill(SampleAt(10)), 4u);
    for (U32 i = 0; i < sim.Count(); ++i) {
        EXPECT_EQ(sim.Array()[i].GetCurrentSampleNumber(), SampleAt(10)) << "line " << i;
        EXPECT_TRUE(sim.Array()[i].GetTransitions().empty()) << "line " << i;
    }
}

TEST(Requests, ARequestAlreadyCoveredAddsNothing) {
    Options options;
    Simulation sim(options);
    sim.Fill(SampleAt(62) + 1);
    SimulationChannelDescriptor* const array = sim.Array();
    const U64 end = sim.ClockSample();
    ASSERT_EQ(end, SampleAt(114));
    const std::vector<U64> clock = sim.Transitions(kClockLine);

    for (const U64 target : {end, end - 1, U64{0}}) {
        SimulationChannelDescriptor* out = nullptr;
        EXPECT_EQ(sim.Analyzer().FillSimulationData(target, kStandardRate, &out), 4u);
        EXPECT_EQ(out, array);
        EXPECT_EQ(sim.ClockSample(), end);
        EXPECT_EQ(sim.Transitions(kClockLine), clock);
    }

    // One sample more than is covered is a whole transaction more.
    sim.Fill(end + 1);
    EXPECT_EQ(sim.ClockSample(), SampleAt(114 + 52));
}

TEST(Requests, TheTargetIsScaledFromTheHostsRateToTheSimulationRate) {
    Options options;
    Simulation sim(options);
    sim.Fill(SampleAt(10) + 1);
    const U64 end = sim.ClockSample();

    // At twice the simulation rate, sample 2 * end is the simulation's sample end.
    sim.Fill(2 * end, 2 * kStandardRate);
    EXPECT_EQ(sim.ClockSample(), end);
    sim.Fill(2 * end + 2, 2 * kStandardRate);
    EXPECT_EQ(sim.ClockSample(), SampleAt(62 + 52));
    // At a tenth of the rate, one sample is ten of the simulation's.
    sim.Fill(SampleAt(62 + 52) / 10 + 1, kStandardRate / 10);
    EXPECT_EQ(sim.ClockSample(), SampleAt(62 + 52 + 52));
}

TEST(Requests, OneRequestRunsWholeTransactionsPastTheTarget) {
    Options options;
    Simulation sim(options);
    sim.Fill(SampleAt(10 + 52 * 5) - 1);
    EXPECT_EQ(sim.ClockSample(), SampleAt(10 + 52 * 5));
    EXPECT_EQ(sim.Transitions(kEnableLine).size(), 2u * 5u);
}

TEST(Requests, OnlyTheFirstRequestConfigures) {
    Options options;
    Simulation sim(options);
    sim.Fill(SampleAt(10) + 1);
    SimulationChannelDescriptor* const array = sim.Array();

    // Changes that the configuration would see: rate, lines and their starting levels.
    QuobeSPIAnalyzerSettings& settings = *sim.Analyzer().settings;
    settings.enable_channel = UndefinedChannel();
    settings.miso_channel = UndefinedChannel();
    settings.clock_inactive_level = BIT_HIGH;
    settings.enable_active_level = BIT_HIGH;
    sim.Session().SetSimulationSampleRate(kStandardRate / 2);

    EXPECT_EQ(sim.Fill(sim.ClockSample() + 1), 4u);
    EXPECT_EQ(sim.Array(), array);
    EXPECT_EQ(sim.Line(kClockLine)->GetInitialBitState(), BIT_LOW);
    EXPECT_EQ(sim.Line(kEnableLine)->GetInitialBitState(), BIT_HIGH);
    // The stream continues at the first rate, ENABLE included, with the next values.
    EXPECT_EQ(sim.ClockSample(), SampleAt(114));
    EXPECT_EQ(sim.Transitions(kEnableLine), SamplesAt({10, 42, 62, 94}));
    EXPECT_EQ(sim.Transitions(kClockLine),
              SamplesAt(ClockEdgeTimes({12, 22, 32, 42, 64, 74, 84, 94}, 8, LEADING_EDGE)));
    // The second transaction's MISO words are 5, 6, 7, 8: the stream was not restarted.
    const std::vector<U64> miso =
        SampleWords(*sim.Line(kMisoLine), *sim.Line(kClockLine), LEADING_EDGE, 8, MSB_FIRST);
    EXPECT_EQ(miso, (std::vector<U64>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(Requests, FramingSettingsReachTheNextTransaction) {
    Options options;
    Simulation sim(options);
    sim.Fill(SampleAt(10) + 1);

    // Second transaction (v = 4): 4 bits, least significant first, data valid on the
    // trailing edge. Words of 4 + 2 half periods from 62 + 2 on.
    QuobeSPIAnalyzerSettings& settings = *sim.Analyzer().settings;
    settings.bits_per_transfer = 4;
    settings.shift_order = LSB_FIRST;
    settings.data_valid_edge = TRAILING_EDGE;
    sim.Fill(sim.ClockSample() + 1);

    const U64 second = SampleAt(62);
    const std::vector<double> second_words = {64, 70, 76, 82};
    EXPECT_EQ(sim.ClockSample(), SampleAt(62 + 2 + 24 + 10));
    std::vector<U64> clock_second;
    for (U64 t : sim.Transitions(kClockLine)) {
        if (t >= second) clock_second.push_back(t);
    }
    EXPECT_EQ(clock_second, SamplesAt(ClockEdgeTimes(second_words, 4, TRAILING_EDGE)));
    EXPECT_EQ(Below(sim.Transitions(kEnableLine), SampleAt(100)), SamplesAt({10, 42, 62, 82}));

    // MOSI 4 (0b0100), 5, 6, 7 least significant first; bit i is set at word start + i.
    std::vector<U64> mosi_second;
    for (U64 t : sim.Transitions(kMosiLine)) {
        if (t >= second) mosi_second.push_back(t);
    }
    EXPECT_EQ(mosi_second, SamplesAt({64 + 2, 64 + 3,          // 4
                                      70, 71, 70 + 2, 70 + 3,  // 5
                                      76 + 1, 76 + 3,          // 6
                                      82, 82 + 3}));           // 7
}

TEST(Requests, ValuesCountOnByFourPerTransactionAcrossRequests) {
    for (const DataValidEdge edge : {LEADING_EDGE, TRAILING_EDGE}) {
        Options options;
        options.data_valid_edge = edge;
        Simulation sim(options);
        // Requests 333 samples apart against transactions of 260: one or two per request.
        constexpr U64 kTransactions = 40;
        for (U64 target = 1;
             sim.Count() == 0 || sim.Transitions(kEnableLine).size() < 2 * kTransactions;
             target += 333) {
            sim.Fill(target);
        }
        const std::vector<U64> mosi =
            SampleWords(*sim.Line(kMosiLine), *sim.Line(kClockLine), edge, 8, MSB_FIRST);
        const std::vector<U64> miso =
            SampleWords(*sim.Line(kMisoLine), *sim.Line(kClockLine), edge, 8, MSB_FIRST);
        ASSERT_EQ(mosi.size(), 4 * kTransactions);
        ASSERT_EQ(miso.size(), 4 * kTransactions);
        for (U64 i = 0; i < mosi.size(); ++i) {
            EXPECT_EQ(mosi[i], i) << "word " << i;
            EXPECT_EQ(miso[i], i + 1) << "word " << i;
        }
    }
}

TEST(Requests, ASimulationRateWithoutAClockFrequencyEndsTheRequest) {
    // Below 10 Hz the clock's frequency is 0 and no time passes; the request must still end.
    Options options;
    options.simulation_rate = 5;
    Simulation sim(options);
    EXPECT_EQ(sim.Fill(1000), 4u);
    EXPECT_EQ(sim.Fill(1000), 4u);
}

}  // namespace
}  // namespace simulation_test
