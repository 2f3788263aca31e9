// How ENABLE frames the words: where a transfer that ends near a word's edges leaves that
// word, periods without clock edges, and the capture ending inside a word.

#include <gtest/gtest.h>

#include "DecoderHarness.h"

namespace decoder_test {
namespace {

// Cases are printed by name (see DecoderHarness.h).
using decoder_test::PrintTo;

// CPOL 0, 2-bit words, MOSI only. The first ENABLE period begins at 100 and ends at
// `enable_end`; its word has clock edges 110 (rising), 120, 130, 140 and MOSI 1 then 0. A
// second period from 200 to 290 holds one more word, 210 to 240, with MOSI 0.
Bus TwoPeriods(U64 enable_end) {
    Bus bus;
    bus.enable = {BIT_HIGH, {100, enable_end, 200, 290}};
    bus.clock = {BIT_LOW, {110, 120, 130, 140, 210, 220, 230, 240}};
    bus.mosi = {BIT_HIGH, {125}};
    bus.sample_count = 300;
    return bus;
}

struct EndCase {
    const char* name;
    DataValidEdge data_valid_edge;
    U64 enable_end;
    bool first_word_kept;
    U64 first_word_end;
};

class EnableEndingNearAWord : public ::testing::TestWithParam<EndCase> {};

TEST_P(EnableEndingNearAWord, KeepsTheWordOnlyOnceItsLastSamplingEdgeIsTaken) {
    const EndCase& c = GetParam();
    Options o = TwoBitMosiOnly();
    o.data_valid_edge = c.data_valid_edge;
    const bool trailing = c.data_valid_edge == TRAILING_EDGE;
    const MarkerType type = trailing ? DownArrow : UpArrow;

    const Decoded d = Decode(TwoPeriods(c.enable_end), o);

    ASSERT_TRUE(d.reached_end) << d.worker_error;
    std::vector<FrameRecord> frames;
    std::vector<MarkerRecord> markers;
    if (c.first_word_kept) {
        // The frame starts at the first leading edge whichever edge is sampled.
        frames.push_back(Word(110, c.first_word_end, 2));
        markers = trailing ? Markers(type, {120, 140}) : Markers(type, {110, 130});
    }
    frames.push_back(Word(210, 240, 0));
    markers = Joined(markers, trailing ? Markers(type, {220, 240}) : Markers(type, {210, 230}));
    EXPECT_EQ(d.frames, frames);
    EXPECT_EQ(d.clock_markers, markers);
    // The first period's packet is closed either way; a dropped word leaves it empty.
    const std::vector<PacketRecord> packets = c.first_word_kept
                                                  ? std::vector<PacketRecord>{{0, 0}, {1, 1}}
                                                  : std::vector<PacketRecord>{{0, 0}};
    EXPECT_EQ(d.packets, packets);
}

INSTANTIATE_TEST_SUITE_P(
    EnableEnds, EnableEndingNearAWord,
    ::testing::Values(
        // Sampled on the leading edge: complete at 130.
        EndCase{"LeadingInsideFirstBit", LEADING_EDGE, 115, false, 0},
        EndCase{"LeadingBetweenBits", LEADING_EDGE, 125, false, 0},
        EndCase{"LeadingOnLastLeadingEdge", LEADING_EDGE, 130, false, 0},
        EndCase{"LeadingBeforeLastTrailingEdge", LEADING_EDGE, 135, true, 130},
        EndCase{"LeadingOnLastTrailingEdge", LEADING_EDGE, 140, true, 130},
        EndCase{"LeadingAfterLastTrailingEdge", LEADING_EDGE, 145, true, 140},
        // Sampled on the trailing edge: complete at 140.
        EndCase{"TrailingBetweenBits", TRAILING_EDGE, 125, false, 0},
        EndCase{"TrailingBeforeLastTrailingEdge", TRAILING_EDGE, 135, false, 0},
        EndCase{"TrailingOnLastTrailingEdge", TRAILING_EDGE, 140, false, 0},
        EndCase{"TrailingAfterLastTrailingEdge", TRAILING_EDGE, 145, true, 140},
        EndCase{"TrailingLongAfterLastTrailingEdge", TRAILING_EDGE, 190, true, 140}),
    CaseName());

TEST(EnableFraming, PeriodWithoutClockEdgesGivesNoFrameAndClosesItsPacket) {
    Bus bus;
    // Three periods: a word, no clock at all, a word.
    bus.enable = {BIT_HIGH, {100, 150, 160, 190, 200, 250}};
    bus.clock = {BIT_LOW, {110, 120, 130, 140, 210, 220, 230, 240}};
    bus.mosi = {BIT_LOW, {205}};
    bus.sample_count = 300;

    const Decoded d = Decode(bus, TwoBitMosiOnly());

    ASSERT_TRUE(d.reached_end) << d.worker_error;
    EXPECT_EQ(d.frames, (std::vector<FrameRecord>{Word(110, 140, 0), Word(210, 240, 3)}));
    EXPECT_EQ(d.packets, (std::vector<PacketRecord>{{0, 0}, {1, 1}}));
    EXPECT_EQ(d.frame_packets, (std::vector<U64>{0, 1}));
}

TEST(EnableFraming, WordSplitAcrossTwoPeriodsIsNotJoined) {
    Bus bus;
    // The first bit lies in one period and the second in the next: neither gives a word.
    bus.enable = {BIT_HIGH, {100, 125, 126, 200}};
    bus.clock = {BIT_LOW, {110, 120, 130, 140}};
    bus.mosi = {BIT_HIGH, {}};
    bus.sample_count = 300;

    const Decoded d = Decode(bus, TwoBitMosiOnly());

    ASSERT_TRUE(d.reached_end) << d.worker_error;
    EXPECT_TRUE(d.frames.empty());
    EXPECT_TRUE(d.clock_markers.empty());
    EXPECT_TRUE(d.packets.empty());
}

struct CutShortCase {
    const char* name;
    bool use_enable;
    DataValidEdge data_valid_edge;
    std::vector<U64> second_word_edges;
};

class CaptureEndingInsideAWord : public ::testing::TestWithParam<CutShortCase> {};

TEST_P(CaptureEndingInsideAWord, LeavesNoFrameForThatWord) {
    const CutShortCase& c = GetParam();
    Bus bus;
    bus.enable = {BIT_HIGH, {100}};  // active to the end
    bus.clock = {BIT_LOW, {110, 120, 130, 140}};
    bus.clock.transitions.insert(bus.clock.transitions.end(), c.second_word_edges.begin(),
                                 c.second_word_edges.end());
    bus.mosi = {BIT_HIGH, {125, 145}};
    bus.sample_count = 200;
    Options o = TwoBitMosiOnly();
    o.use_enable = c.use_enable;
    o.data_valid_edge = c.data_valid_edge;

    const Decoded d = Decode(bus, o);

    ASSERT_TRUE(d.reached_end) << d.worker_error;
    const bool trailing = c.data_valid_edge == TRAILING_EDGE;
    EXPECT_EQ(d.frames, (std::vector<FrameRecord>{Word(110, 140, 2)}));
    EXPECT_EQ(d.clock_markers,
              trailing ? Markers(DownArrow, {120, 140}) : Markers(UpArrow, {110, 130}));
    // The host closes the open packet at the end of the data.
    EXPECT_EQ(d.packets, (std::vector<PacketRecord>{{0, 0}}));
}

INSTANTIATE_TEST_SUITE_P(
    CutShort, CaptureEndingInsideAWord,
    ::testing::Values(
        CutShortCase{"AfterFirstBit", true, LEADING_EDGE, {150, 160}},
        CutShortCase{"AfterFirstLeadingEdge", true, LEADING_EDGE, {150}},
        CutShortCase{"BeforeLastTrailingEdge", true, LEADING_EDGE, {150, 160, 170}},
        CutShortCase{"TrailingBeforeLastTrailingEdge", true, TRAILING_EDGE, {150, 160, 170}},
        CutShortCase{"WithoutEnableAfterFirstBit", false, LEADING_EDGE, {150, 160}},
        CutShortCase{"WithoutEnableBeforeLastTrailingEdge", false, LEADING_EDGE, {150, 160, 170}}),
    CaseName());

}  // namespace
}  // namespace decoder_test
