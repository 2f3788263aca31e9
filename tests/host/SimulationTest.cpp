// Simulated lines: ClockGenerator's half periods in whole samples without drift, the
// descriptors' level changes and the group that holds them.
#include <gtest/gtest.h>

#include <vector>

#include "host/sdk/SimulationChannelDescriptor.h"
#include "host/types/WideInt.h"

namespace {

// round(numerator / denominator), halves away from zero, for positive values.
U64 RoundedRatio(U128 numerator, U128 denominator) {
    return static_cast<U64>((2 * numerator + denominator) / (2 * denominator));
}

TEST(ClockGenerator, HalfPeriodIsFiveSamplesAtATenthOfTheRate) {
    for (U32 rate : {10'000'000u, 1'000'000u}) {
        ClockGenerator clock;
        clock.Init(static_cast<double>(rate / 10), rate);
        EXPECT_EQ(clock.AdvanceByHalfPeriod(10.0), 50u) << rate;
        EXPECT_EQ(clock.AdvanceByHalfPeriod(2.0), 10u) << rate;
        EXPECT_EQ(clock.AdvanceByHalfPeriod(1.0), 5u) << rate;
        EXPECT_EQ(clock.AdvanceByHalfPeriod(), 5u) << rate;
    }
}

// Half of a half period is 2.5 samples: steps of 3 and 2 alternate, so that after n steps
// the position is round(2.5 n) with halves away from zero.
TEST(ClockGenerator, QuarterStepsAlternateByTheRoundingRule) {
    ClockGenerator clock;
    clock.Init(1'000'000.0, 10'000'000);
    const U32 expected[] = {3, 2, 3, 2, 3, 2};
    for (U32 step : expected) EXPECT_EQ(clock.AdvanceByHalfPeriod(0.5), step);
    EXPECT_EQ(clock.AdvanceByHalfPeriod(2.0), 10u);
    EXPECT_EQ(clock.AdvanceByHalfPeriod(0.5), 3u);
    EXPECT_EQ(clock.AdvanceByHalfPeriod(0.5), 2u);
}

// At 24,999,999 Hz with a clock of 2,499,999 Hz a half period is 5.0000008 samples; over
// ten million half periods the position stays round(n * 24999999 / 4999998).
TEST(ClockGenerator, NoDriftAtAFractionalRate) {
    constexpr U32 kRate = 24'999'999;
    constexpr U64 kFrequency = kRate / 10;
    ClockGenerator clock;
    clock.Init(static_cast<double>(kFrequency), kRate);
    U64 position = 0;
    U64 mismatches = 0;
    // n counts quarter periods (steps of 0.5 half periods) with a few larger steps mixed in,
    // as a simulation makes them.
    U64 quarters = 0;
    while (quarters < 20'000'000) {
        const U64 step = (quarters % 64 == 0) ? 20 : ((quarters % 64 == 1) ? 4 : 1);
        position += clock.AdvanceByHalfPeriod(static_cast<double>(step) / 2.0);
        quarters += step;
        // quarters / 2 half periods of kRate / (2 kFrequency) samples each.
        if (position !=
            RoundedRatio(static_cast<U128>(quarters) * kRate, 4 * static_cast<U128>(kFrequency))) {
            ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(position,
              RoundedRatio(static_cast<U128>(quarters) * kRate, 4 * static_cast<U128>(kFrequency)));
}

TEST(ClockGenerator, InitStartsAgain) {
    ClockGenerator clock;
    clock.Init(1'000'000.0, 10'000'000);
    clock.AdvanceByHalfPeriod(0.5);
    clock.Init(1'000'000.0, 10'000'000);
    EXPECT_EQ(clock.AdvanceByHalfPeriod(0.5), 3u);
}

TEST(ClockGenerator, AdvanceByTime) {
    ClockGenerator clock;
    clock.Init(1'000'000.0, 10'000'000);
    EXPECT_EQ(clock.AdvanceByTimeS(1e-6), 10u);
    EXPECT_EQ(clock.AdvanceByHalfPeriod(1.0), 5u);
    EXPECT_EQ(clock.AdvanceByTimeS(2e-6), 20u);
}

TEST(SimulationChannelDescriptor, RecordsTransitionsAtTheCurrentSample) {
    SimulationChannelDescriptor line(Channel(0, 1), 10'000'000, BIT_LOW);
    EXPECT_EQ(line.GetCurrentSampleNumber(), 0u);
    EXPECT_EQ(line.GetCurrentBitState(), BIT_LOW);
    line.Advance(50);
    line.Transition();
    EXPECT_EQ(line.GetCurrentBitState(), BIT_HIGH);
    line.Advance(3);
    line.TransitionIfNeeded(BIT_HIGH);  // already there
    line.Advance(2);
    line.TransitionIfNeeded(BIT_LOW);
    line.Advance(0);
    line.Advance(5);
    line.Transition();
    EXPECT_EQ(line.GetCurrentSampleNumber(), 60u);
    EXPECT_EQ(line.GetTransitions(), (std::vector<U64>{50, 55, 60}));
    EXPECT_EQ(line.GetInitialBitState(), BIT_LOW);
    EXPECT_EQ(line.GetCurrentBitState(), BIT_HIGH);
    EXPECT_EQ(line.GetChannel(), Channel(0, 1));
    EXPECT_EQ(line.GetSampleRate(), 10'000'000u);
}

TEST(SimulationChannelDescriptor, TwoChangesOnOneSampleCancel) {
    SimulationChannelDescriptor line(Channel(0, 0), 1000, BIT_HIGH);
    line.Advance(10);
    line.Transition();
    line.Transition();
    EXPECT_TRUE(line.GetTransitions().empty());
    EXPECT_EQ(line.GetCurrentBitState(), BIT_HIGH);
    line.Transition();
    line.Advance(1);
    line.Transition();
    EXPECT_EQ(line.GetTransitions(), (std::vector<U64>{10, 11}));
}

TEST(SimulationChannelDescriptor, ChangeAtSampleZeroIsTheStartingLevel) {
    SimulationChannelDescriptor line(Channel(0, 0), 1000, BIT_LOW);
    line.Transition();
    EXPECT_EQ(line.GetInitialBitState(), BIT_HIGH);
    EXPECT_TRUE(line.GetTransitions().empty());
    line.Advance(4);
    line.TransitionIfNeeded(BIT_LOW);
    EXPECT_EQ(line.GetTransitions(), std::vector<U64>{4});
}

TEST(SimulationChannelDescriptorGroup, PointersStayValidAndAdvanceAllMovesEveryLine) {
    SimulationChannelDescriptorGroup group;
    EXPECT_EQ(group.GetCount(), 0u);
    EXPECT_EQ(group.GetArray(), nullptr);
    std::vector<SimulationChannelDescriptor*> added;
    for (U32 i = 0; i < SimulationChannelDescriptorGroup::kCapacity; ++i) {
        Channel channel(0, i);
        added.push_back(group.Add(channel, 1000, (i & 1) ? BIT_HIGH : BIT_LOW));
        ASSERT_NE(added.back(), nullptr);
        if (i == 0) added[0]->Transition();  // a write through the first pointer
    }
    Channel one_too_many(0, 99);
    EXPECT_EQ(group.Add(one_too_many, 1000, BIT_LOW), nullptr);
    EXPECT_EQ(group.GetCount(), SimulationChannelDescriptorGroup::kCapacity);

    group.AdvanceAll(7);
    SimulationChannelDescriptor* array = group.GetArray();
    for (U32 i = 0; i < group.GetCount(); ++i) {
        EXPECT_EQ(&array[i], added[i]);
        EXPECT_EQ(array[i].GetChannel(), Channel(0, i));
        EXPECT_EQ(array[i].GetCurrentSampleNumber(), 7u);
    }
    EXPECT_EQ(array[0].GetInitialBitState(), BIT_HIGH);
    EXPECT_EQ(array[1].GetInitialBitState(), BIT_HIGH);
    EXPECT_EQ(array[2].GetInitialBitState(), BIT_LOW);
}

}  // namespace
