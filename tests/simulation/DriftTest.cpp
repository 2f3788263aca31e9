// Long simulations at rates where a half period is not a whole number of samples: every edge
// stays on round(time * samples per half period), however many requests it took.
#include <gtest/gtest.h>

#include "SimulationHarness.h"

namespace simulation_test {
namespace {

struct DriftCase {
    const char* name;
    U32 rate;
    U64 transactions;
};

class Drift : public ::testing::TestWithParam<DriftCase> {};

TEST_P(Drift, EveryEdgeStaysOnItsRoundedPosition) {
    const DriftCase& c = GetParam();
    Options options;
    options.simulation_rate = c.rate;
    Simulation sim(options);

    // Many small requests: each covers one transaction more.
    sim.Fill(1);
    while (sim.Transitions(kEnableLine).size() < 2 * c.transactions) {
        sim.Fill(sim.ClockSample() + 1);
    }
    ASSERT_EQ(sim.Transitions(kEnableLine).size(), 2 * c.transactions);
    EXPECT_EQ(sim.ClockSample(),
              SampleAt(10.0 + 52.0 * static_cast<double>(c.transactions), c.rate));

    std::vector<double> enable_times;
    std::vector<double> word_starts;
    for (U64 n = 0; n < c.transactions; ++n) {
        const double start = 10.0 + 52.0 * static_cast<double>(n);
        enable_times.push_back(start);
        enable_times.push_back(start + 32);
        for (double word = 0; word < 4; ++word) word_starts.push_back(start + 2 + 10 * word);
    }
    EXPECT_EQ(sim.Transitions(kEnableLine), SamplesAt(enable_times, c.rate));
    EXPECT_EQ(sim.Transitions(kClockLine),
              SamplesAt(ClockEdgeTimes(word_starts, 8, LEADING_EDGE), c.rate));
}

INSTANTIATE_TEST_SUITE_P(
    Rates, Drift,
    ::testing::Values(
        // 24,999,999 Hz: a clock of 2,499,999 Hz, 5.0000008 samples per half period.
        DriftCase{"Rate24999999", 24'999'999, 3000},
        // 10,000,009 Hz: 5.0000045 samples per half period; after 3000 transactions the
        // fractions add up to more than half a sample.
        DriftCase{"Rate10000009", 10'000'009, 3000},
        // 10,019 Hz: a clock of 1001 Hz, about 5.0045 samples per half period.
        DriftCase{"Rate10019", 10'019, 500},
        // 15 Hz: a clock of 1 Hz, 7.5 samples per half period, quarter steps of 3.75.
        DriftCase{"Rate15", 15, 200}),
    CaseName());

TEST(Drift, OneLongRequestEndsWhereManyShortOnesDo) {
    Options options;
    options.simulation_rate = 10'000'009;
    Simulation one(options);
    Simulation many(options);

    const U64 target = SampleAt(10 + 52 * 2000, options.simulation_rate);
    one.Fill(target);
    for (U64 step = 977; step < target; step += 977) many.Fill(step);
    many.Fill(target);

    EXPECT_EQ(one.ClockSample(), many.ClockSample());
    EXPECT_EQ(one.Transitions(kClockLine), many.Transitions(kClockLine));
    EXPECT_EQ(one.Transitions(kMosiLine), many.Transitions(kMosiLine));
}

}  // namespace
}  // namespace simulation_test
