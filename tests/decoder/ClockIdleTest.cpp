// The clock must rest at its idle level where decoding begins. With ENABLE, a period that
// begins with the clock away from idle is marked and covered by one error frame; without
// ENABLE, decoding starts after the clock's next edge.

#include <gtest/gtest.h>

#include "DecoderHarness.h"

namespace decoder_test {
namespace {

TEST(ClockIdle, PeriodsStartingWithTheClockActiveBecomeErrorFramesInTheNextPacket) {
    Bus bus;
    // The clock is high from 90 to 185, over the starts of the periods 100-150 and 160-180;
    // the period 200-290 starts idle and holds one word; the period 300-390 another.
    bus.enable = {BIT_HIGH, {100, 150, 160, 180, 200, 290, 300, 390}};
    bus.clock = {BIT_LOW, {90, 185, 210, 220, 230, 240, 310, 320, 330, 340}};
    bus.mosi = {BIT_LOW, {205}};
    bus.sample_count = 400;

    const Decoded d = Decode(bus, TwoBitMosiOnly());

    ASSERT_TRUE(d.reached_end) << d.worker_error;
    EXPECT_EQ(d.frames,
              (std::vector<FrameRecord>{ClockIdleError(100, 150), ClockIdleError(160, 180),
                                        Word(210, 240, 3), Word(310, 340, 3)}));
    EXPECT_EQ(d.clock_markers,
              Joined(Markers(ErrorSquare, {100, 160}), Markers(UpArrow, {210, 230, 310, 330})));
    EXPECT_EQ(d.other_markers, 0u);
    // No synchronisation lies between the skipped periods and the one that passes.
    EXPECT_EQ(d.packets, (std::vector<PacketRecord>{{0, 2}, {3, 3}}));
    EXPECT_EQ(d.frame_types, (std::vector<U8>{0, 0, 0, 0}));
}

TEST(ClockIdle, IdleHighClockTestedAgainstItsOwnLevel) {
    Bus bus;
    // Clock polarity 1: low over the start of 100-150 (error), high again at 200 (decoded).
    bus.enable = {BIT_HIGH, {100, 150, 200, 290}};
    bus.clock = {BIT_HIGH, {90, 185, 210, 220, 230, 240}};
    bus.mosi = {BIT_HIGH, {}};
    bus.sample_count = 300;
    Options o = TwoBitMosiOnly();
    o.clock_inactive_level = BIT_HIGH;

    const Decoded d = Decode(bus, o);

    ASSERT_TRUE(d.reached_end) << d.worker_error;
    EXPECT_EQ(d.frames, (std::vector<FrameRecord>{ClockIdleError(100, 150), Word(210, 240, 3)}));
    EXPECT_EQ(d.clock_markers, Joined(Markers(ErrorSquare, {100}), Markers(DownArrow, {210, 230})));
}

TEST(ClockIdle, PeriodStillOpenAtTheEndOfTheCaptureLeavesOnlyItsMarker) {
    Bus bus;
    bus.enable = {BIT_HIGH, {100}};
    bus.clock = {BIT_LOW, {90, 110, 120}};
    bus.sample_count = 200;

    const Decoded d = Decode(bus, TwoBitMosiOnly());

    ASSERT_TRUE(d.reached_end) << d.worker_error;
    EXPECT_TRUE(d.frames.empty());
    EXPECT_EQ(d.clock_markers, Markers(ErrorSquare, {100}));
}

TEST(ClockIdle, WithoutEnableMarksTheStartAndDecodesFromTheClocksNextEdge) {
    Bus bus;
    // The clock is high at sample 0 and falls at 5; the word follows at 10 to 40.
    bus.clock = {BIT_HIGH, {5, 10, 20, 30, 40}};
    bus.mosi = {BIT_HIGH, {25}};
    bus.sample_count = 100;
    Options o = TwoBitMosiOnly();
    o.use_enable = false;

    const Decoded d = Decode(bus, o);

    ASSERT_TRUE(d.reached_end) << d.worker_error;
    EXPECT_EQ(d.frames, (std::vector<FrameRecord>{Word(10, 40, 2)}));
    EXPECT_EQ(d.clock_markers, Joined(Markers(ErrorSquare, {0}), Markers(UpArrow, {10, 30})));
    EXPECT_EQ(d.packets, (std::vector<PacketRecord>{{0, 0}}));
}

TEST(ClockIdle, WithoutEnableTheLevelIsNotTestedAgain) {
    Bus bus;
    // Starting idle, then a long stretch with the clock resting at its active level (50 to
    // 500): no error and no resynchronisation, the words are counted edge by edge.
    bus.clock = {BIT_LOW, {10, 20, 30, 40, 50, 500, 510, 520}};
    bus.mosi = {BIT_HIGH, {}};
    bus.sample_count = 600;
    Options o = TwoBitMosiOnly();
    o.use_enable = false;

    const Decoded d = Decode(bus, o);

    ASSERT_TRUE(d.reached_end) << d.worker_error;
    EXPECT_EQ(d.frames, (std::vector<FrameRecord>{Word(10, 40, 3), Word(50, 520, 3)}));
    EXPECT_EQ(d.clock_markers, Markers(UpArrow, {10, 30, 50, 510}));
    EXPECT_EQ(d.packets, (std::vector<PacketRecord>{{0, 1}}));
}

}  // namespace
}  // namespace decoder_test
