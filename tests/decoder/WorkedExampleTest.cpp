// The decoder's worked example, word for word, and where decoding starts relative to ENABLE.

#include <gtest/gtest.h>

#include "DecoderHarness.h"

namespace decoder_test {
namespace {

// Cases are printed by name (see DecoderHarness.h).
using decoder_test::PrintTo;

// CPOL 0, CPHA 0, 2-bit words, MSB first, MOSI only. ENABLE is active from 100 to 190; the
// clock rises at 110, 130, 150, 170 and falls at 120, 140, 160, 180; MOSI is high until 125.
Options ExampleOptions(BitState enable_active) {
    Options o = TwoBitMosiOnly();
    o.enable_active_level = enable_active;
    return o;
}

Bus ExampleBus(BitState enable_active) {
    Bus bus;
    bus.enable = {Invert(enable_active), {100, 190}};
    bus.clock = {BIT_LOW, {110, 120, 130, 140, 150, 160, 170, 180}};
    bus.mosi = {BIT_HIGH, {125}};
    bus.sample_count = 300;
    return bus;
}

const std::vector<FrameRecord> kExampleFrames = {Word(110, 140, 2), Word(150, 180, 0)};
const std::vector<MarkerRecord> kExampleMarkers = Markers(UpArrow, {110, 130, 150, 170});

// What follows the example's transfer: the end of the capture, a later ENABLE period (310
// to 390) with one more word, or a later period that the capture's end cuts short inside
// its first word.
enum class Tail { CaptureEnds, NextPeriodWithWord, NextPeriodCutShort };

struct ExampleCase {
    const char* name;
    BitState enable_active;
    Tail tail;
    std::vector<FrameRecord> extra_frames;
    std::vector<MarkerRecord> extra_markers;
    std::vector<PacketRecord> packets;
    U64 progress;
};

Bus WithTail(Bus bus, Tail tail) {
    if (tail == Tail::NextPeriodWithWord) {
        bus.enable.transitions.insert(bus.enable.transitions.end(), {310, 390});
        bus.clock.transitions.insert(bus.clock.transitions.end(), {320, 330, 340, 350});
        bus.mosi.transitions.push_back(335);  // bit 0 low at 320, bit 1 high at 340
        bus.sample_count = 400;
    } else if (tail == Tail::NextPeriodCutShort) {
        bus.enable.transitions.push_back(310);
        bus.clock.transitions.insert(bus.clock.transitions.end(), {320, 330});
        bus.sample_count = 335;
    }
    return bus;
}

class WorkedExample : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(WorkedExample, GivesTheTwoWordsInOnePacket) {
    const ExampleCase& c = GetParam();

    const Decoded d =
        Decode(WithTail(ExampleBus(c.enable_active), c.tail), ExampleOptions(c.enable_active));

    ASSERT_TRUE(d.reached_end) << d.worker_error;
    const std::vector<FrameRecord> frames = Joined(kExampleFrames, c.extra_frames);
    EXPECT_EQ(d.frames, frames);
    EXPECT_EQ(d.clock_markers, Joined(kExampleMarkers, c.extra_markers));
    EXPECT_EQ(d.other_markers, 0u);
    EXPECT_EQ(d.packets, c.packets);
    EXPECT_EQ(d.frame_types, std::vector<U8>(frames.size(), 0));
    // Progress is reported at the start of every word.
    EXPECT_EQ(d.progress, c.progress);
}

const std::vector<FrameRecord> kNextWord = {Word(320, 350, 1)};
const std::vector<MarkerRecord> kNextMarkers = Markers(UpArrow, {320, 340});

INSTANTIATE_TEST_SUITE_P(
    Tails, WorkedExample,
    ::testing::Values(
        // No clock edge follows: the third word's ENABLE test meets the end of the data.
        ExampleCase{"CaptureEndsAfterTransfer", BIT_LOW, Tail::CaptureEnds, {}, {}, {{0, 1}}, 180},
        ExampleCase{"NextPeriodWithWord",
                    BIT_LOW,
                    Tail::NextPeriodWithWord,
                    kNextWord,
                    kNextMarkers,
                    {{0, 1}, {2, 2}},
                    350},
        // The half word leaves nothing, and its empty packet gets no id.
        ExampleCase{"NextPeriodCutShort", BIT_LOW, Tail::NextPeriodCutShort, {}, {}, {{0, 1}}, 310},
        ExampleCase{"ActiveHighEnable",
                    BIT_HIGH,
                    Tail::NextPeriodWithWord,
                    kNextWord,
                    kNextMarkers,
                    {{0, 1}, {2, 2}},
                    350}),
    CaseName());

TEST(DecodingStart, CaptureBeginningInsideAnEnablePeriodSkipsThatPeriod) {
    Bus bus = ExampleBus(BIT_LOW);
    // ENABLE is already active at sample 0 and a full word runs before it rises at 60;
    // while it is inactive, another word is clocked to some other device.
    bus.enable = {BIT_LOW, {60, 100, 190}};
    bus.clock.transitions.insert(bus.clock.transitions.begin(), {10, 20, 30, 40, 70, 75, 80, 85});
    bus.mosi = {BIT_LOW, {5, 125}};

    const Decoded d = Decode(bus, ExampleOptions(BIT_LOW));

    ASSERT_TRUE(d.reached_end) << d.worker_error;
    EXPECT_EQ(d.frames, kExampleFrames);
    EXPECT_EQ(d.clock_markers, kExampleMarkers);
    EXPECT_EQ(d.packets, (std::vector<PacketRecord>{{0, 1}}));
}

TEST(DecodingStart, ClockEdgesBeforeTheFirstEnablePeriodAreIgnored) {
    Bus bus = ExampleBus(BIT_LOW);
    // A word clocked to some other device before ENABLE first falls.
    bus.clock.transitions.insert(bus.clock.transitions.begin(), {10, 20, 30, 40});

    const Decoded d = Decode(bus, ExampleOptions(BIT_LOW));

    ASSERT_TRUE(d.reached_end) << d.worker_error;
    EXPECT_EQ(d.frames, kExampleFrames);
    EXPECT_EQ(d.clock_markers, kExampleMarkers);
}

TEST(DecodingStart, WithoutEnableAllWordsFromTheFirstClockEdgeShareOnePacket) {
    Bus bus = ExampleBus(BIT_LOW);
    // The ENABLE line in the capture is not in use; a third word follows much later.
    for (U64 t : {410, 420, 430, 440}) bus.clock.transitions.push_back(t);
    bus.mosi.transitions.push_back(405);
    bus.sample_count = 500;
    Options o = ExampleOptions(BIT_LOW);
    o.use_enable = false;

    const Decoded d = Decode(bus, o);

    ASSERT_TRUE(d.reached_end) << d.worker_error;
    EXPECT_EQ(d.frames,
              (std::vector<FrameRecord>{Word(110, 140, 2), Word(150, 180, 0), Word(410, 440, 3)}));
    EXPECT_EQ(d.clock_markers, Markers(UpArrow, {110, 130, 150, 170, 410, 430}));
    EXPECT_EQ(d.packets, (std::vector<PacketRecord>{{0, 2}}));
    EXPECT_EQ(d.frame_packets, (std::vector<U64>{0, 0, 0}));
}

}  // namespace
}  // namespace decoder_test
