// The clock must rest at its idle level where decoding begins. With ENABLE, a period that
// begins with the clock away from idle is marked and covered by one error frame; without
// ENABLE, decoding starts after the clock's next edge.

#include <gtest/gtest.h>

#include "DecoderHarness.h"

namespace decoder_test {
namespace {

// Cases are printed by name (see DecoderHarness.h).
using decoder_test::PrintTo;

// A two-bit MOSI-only bus drawn by hand (MISO stays low), with the clock's idle level and
// whether ENABLE is in use.
struct IdleCase {
    const char* name;
    Line mosi;
    Line clock;
    Line enable;
    U64 sample_count;
    BitState clock_inactive_level;
    bool use_enable;
    std::vector<FrameRecord> frames;
    std::vector<MarkerRecord> markers;
    std::vector<PacketRecord> packets;
};

class ClockIdle : public ::testing::TestWithParam<IdleCase> {};

TEST_P(ClockIdle, IsTestedWhereDecodingBegins) {
    const IdleCase& c = GetParam();
    Bus bus;
    bus.mosi = c.mosi;
    bus.clock = c.clock;
    bus.enable = c.enable;
    bus.sample_count = c.sample_count;
    Options o = TwoBitMosiOnly();
    o.clock_inactive_level = c.clock_inactive_level;
    o.use_enable = c.use_enable;

    const Decoded d = Decode(bus, o);

    ASSERT_TRUE(d.reached_end) << d.worker_error;
    EXPECT_EQ(d.frames, c.frames);
    EXPECT_EQ(d.clock_markers, c.markers);
    EXPECT_EQ(d.other_markers, 0u);
    EXPECT_EQ(d.packets, c.packets);
    EXPECT_EQ(d.frame_types, std::vector<U8>(c.frames.size(), 0));
}

// GCC 12 at -O2 and above takes the vectors of these temporaries for uninitialized (a false
// -Wmaybe-uninitialized in a plain Release build).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
INSTANTIATE_TEST_SUITE_P(
    Starts, ClockIdle,
    ::testing::Values(
        // The clock is high from 90 to 185, over the starts of the periods 100-150 and
        // 160-180; the period 200-290 starts idle and holds one word; the period 300-390
        // another. No synchronisation lies between the skipped periods and the one that
        // passes, so their error frames are in its packet.
        IdleCase{.name = "PeriodsStartingWithTheClockActiveBecomeErrorFramesInTheNextPacket",
                 .mosi = {BIT_LOW, {205}},
                 .clock = {BIT_LOW, {90, 185, 210, 220, 230, 240, 310, 320, 330, 340}},
                 .enable = {BIT_HIGH, {100, 150, 160, 180, 200, 290, 300, 390}},
                 .sample_count = 400,
                 .clock_inactive_level = BIT_LOW,
                 .use_enable = true,
                 .frames = {ClockIdleError(100, 150), ClockIdleError(160, 180), Word(210, 240, 3),
                            Word(310, 340, 3)},
                 .markers = Joined(Markers(ErrorSquare, {100, 160}),
                                   Markers(UpArrow, {210, 230, 310, 330})),
                 .packets = {{0, 2}, {3, 3}}},
        // Clock polarity 1: low over the start of 100-150 (error), high again at 200
        // (decoded).
        IdleCase{.name = "IdleHighClockTestedAgainstItsOwnLevel",
                 .mosi = {BIT_HIGH, {}},
                 .clock = {BIT_HIGH, {90, 185, 210, 220, 230, 240}},
                 .enable = {BIT_HIGH, {100, 150, 200, 290}},
                 .sample_count = 300,
                 .clock_inactive_level = BIT_HIGH,
                 .use_enable = true,
                 .frames = {ClockIdleError(100, 150), Word(210, 240, 3)},
                 .markers = Joined(Markers(ErrorSquare, {100}), Markers(DownArrow, {210, 230})),
                 .packets = {{0, 1}}},
        // No frame, so no packet either.
        IdleCase{.name = "PeriodStillOpenAtTheEndOfTheCaptureLeavesOnlyItsMarker",
                 .mosi = {BIT_LOW, {}},
                 .clock = {BIT_LOW, {90, 110, 120}},
                 .enable = {BIT_HIGH, {100}},
                 .sample_count = 200,
                 .clock_inactive_level = BIT_LOW,
                 .use_enable = true,
                 .frames = {},
                 .markers = Markers(ErrorSquare, {100}),
                 .packets = {}},
        // The clock is high at sample 0 and falls at 5; the word follows at 10 to 40.
        IdleCase{.name = "WithoutEnableMarksTheStartAndDecodesFromTheClocksNextEdge",
                 .mosi = {BIT_HIGH, {25}},
                 .clock = {BIT_HIGH, {5, 10, 20, 30, 40}},
                 .enable = {BIT_HIGH, {}},
                 .sample_count = 100,
                 .clock_inactive_level = BIT_LOW,
                 .use_enable = false,
                 .frames = {Word(10, 40, 2)},
                 .markers = Joined(Markers(ErrorSquare, {0}), Markers(UpArrow, {10, 30})),
                 .packets = {{0, 0}}},
        // Starting idle, then a long stretch with the clock resting at its active level
        // (50 to 500): no error and no resynchronisation, the words are counted edge by
        // edge.
        IdleCase{.name = "WithoutEnableTheLevelIsNotTestedAgain",
                 .mosi = {BIT_HIGH, {}},
                 .clock = {BIT_LOW, {10, 20, 30, 40, 50, 500, 510, 520}},
                 .enable = {BIT_HIGH, {}},
                 .sample_count = 600,
                 .clock_inactive_level = BIT_LOW,
                 .use_enable = false,
                 .frames = {Word(10, 40, 3), Word(50, 520, 3)},
                 .markers = Markers(UpArrow, {10, 30, 50, 510}),
                 .packets = {{0, 1}}}),
    CaseName());
#pragma GCC diagnostic pop

}  // namespace
}  // namespace decoder_test
