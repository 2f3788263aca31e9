// BusStats on captures built here and the frames the analyzer commits for them (as the
// fixtures/bus.vcd decode shows): the events, the figures and why nothing was decoded.
#include <gtest/gtest.h>

#include <utility>
#include <memory>
#include <vector>

#include "host/model/CaptureBuilder.h"
#include "host/types/FrameFlags.h"
#include "report/BusStats.h"
#include "tests/support/CaseName.h"

namespace {

using report::BusEvent;
using report::BusSetup;
using report::BusStats;
using report::Gathering;
using report::NothingCause;

constexpr U32 kRate = 1'000'000;
constexpr U64 kSamples = 1000;

Frame MakeFrame(U64 start, U64 end, U8 flags = 0) {
    Frame frame{};
    frame.start_sample = start;
    frame.end_sample = end;
    frame.flags = flags;
    return frame;
}

// Lines 0 CLOCK and 1 ENABLE, active low, 2-bit words sampled on the leading edge.
BusSetup TwoBitSetup(bool with_enable) {
    BusSetup setup;
    setup.clock = 0;
    if (with_enable) setup.enable = 1;
    setup.bits = 2;
    setup.mosi_used = true;
    return setup;
}

// fixtures/bus.vcd: ENABLE low from 0 to 50 with two clock cycles in it, a clean period
// 100..200 with one word, a period 400..500 that begins with the clock high (an error
// frame), and one from 700 to the end with two words.
std::shared_ptr<host::Capture> FixtureBus() {
    return host::MakeCapture(
        kRate, kSamples,
        {{"CLK",
          BIT_LOW,
          {10, 20, 30, 40, 110, 120, 130, 140, 390, 450, 710, 720, 730, 740, 750, 760, 770, 780}},
         {"CS", BIT_LOW, {50, 100, 200, 400, 500, 700}}});
}

const std::vector<Frame> kFixtureFrames{MakeFrame(110, 140),
                                        MakeFrame(400, 500, kClockIdleErrorFlags),
                                        MakeFrame(710, 740), MakeFrame(750, 780)};

// The figures hold their place on the capture's lines, so they stay where they are made.
std::unique_ptr<const BusStats> Gathered(const host::Capture& capture, const BusSetup& setup,
                                         const std::vector<Frame>& frames,
                                         BusStats::Listener listener = {},
                                         Gathering gathering = Gathering::Everything) {
    auto stats = std::make_unique<BusStats>(capture, setup, std::move(listener), gathering);
    for (const Frame& frame : frames) stats->AddFrame(frame);
    stats->EndOfCapture();
    return stats;
}

TEST(BusStats, TellsTheEventsAndFiguresOfTheFixtureBus) {
    const auto capture = FixtureBus();
    const auto stats = Gathered(*capture, TwoBitSetup(true), kFixtureFrames);

    ASSERT_TRUE(stats->StartInside());
    EXPECT_EQ(stats->StartInside()->sampling_edges, 2u);
    EXPECT_EQ(stats->StartInside()->ends_at, 50u);
    EXPECT_EQ(stats->SkippedPeriods().count, 1u);
    EXPECT_EQ(stats->SkippedPeriods().first, 400u);
    EXPECT_EQ(stats->Frames(), 4u);
    EXPECT_EQ(stats->DataFrames(), 3u);
    EXPECT_EQ(stats->WhyNothing(), NothingCause::Decoded);

    // One spacing per word (2 bits): 20 samples, 50 kHz.
    EXPECT_EQ(stats->ClockSpacing().Count(), 3u);
    EXPECT_EQ(stats->ClockSpacing().Min(), 20u);
    EXPECT_EQ(stats->ClockSpacing().Max(), 20u);
    // The periods wholly inside the capture: not the one it begins in, nor the one it ends in.
    EXPECT_EQ(stats->EnablePeriods().Count(), 2u);
    EXPECT_EQ(stats->EnablePeriods().Min(), 100u);
    EXPECT_EQ(stats->EnablePeriods().Max(), 100u);
    // ENABLE active 0..50, 100..200, 400..500 and 700..1000.
    EXPECT_EQ(stats->BusySamples(), 550u);
    EXPECT_EQ(stats->SampleCount(), kSamples);
}

// Gathered for the warnings, the walk stops after the first word once the start period is
// over, and gives up its hold on the lines; what the warnings say stays the same.
TEST(BusStats, GatheredForTheWarningsItStopsWalkingAndTellsTheSame) {
    const auto capture = FixtureBus();
    BusStats warnings(*capture, TwoBitSetup(true), {}, Gathering::Warnings);
    EXPECT_TRUE(capture->Edges(0).Marked());
    warnings.AddFrame(kFixtureFrames[0]);
    EXPECT_FALSE(capture->Edges(0).Marked());
    EXPECT_FALSE(capture->Edges(1).Marked());
    for (std::size_t i = 1; i < kFixtureFrames.size(); ++i) warnings.AddFrame(kFixtureFrames[i]);
    warnings.EndOfCapture();

    const auto all = Gathered(*capture, TwoBitSetup(true), kFixtureFrames);
    ASSERT_TRUE(warnings.StartInside());
    EXPECT_EQ(warnings.StartInside()->sampling_edges, all->StartInside()->sampling_edges);
    EXPECT_EQ(warnings.StartInside()->ends_at, all->StartInside()->ends_at);
    EXPECT_EQ(warnings.SkippedPeriods().count, all->SkippedPeriods().count);
    EXPECT_EQ(warnings.SkippedPeriods().first, all->SkippedPeriods().first);
    EXPECT_EQ(warnings.Frames(), all->Frames());
    EXPECT_EQ(warnings.DataFrames(), all->DataFrames());
    EXPECT_EQ(warnings.WhyNothing(), NothingCause::Decoded);
}

TEST(BusStats, TheListenerHearsTheFirstEventOfEachKindWhenTheFrameThatShowsItComes) {
    const auto capture = FixtureBus();
    std::vector<std::pair<BusEvent, U64>> heard;
    std::vector<std::size_t> after_frames;
    std::size_t frames_added = 0;
    BusStats stats(*capture, TwoBitSetup(true), [&](BusEvent event, U64 sample) {
        heard.emplace_back(event, sample);
        after_frames.push_back(frames_added);
    });
    for (const Frame& frame : kFixtureFrames) {
        ++frames_added;
        stats.AddFrame(frame);
    }
    stats.EndOfCapture();
    const std::vector<std::pair<BusEvent, U64>> expected{{BusEvent::StartInsidePeriod, 0},
                                                         {BusEvent::SkippedPeriod, 400}};
    EXPECT_EQ(heard, expected);
    // The start period's clock lies before the first frame's end; the error frame is the second.
    EXPECT_EQ(after_frames, (std::vector<std::size_t>{1, 2}));
}

// Words at three clock rates, without ENABLE; the clock falls 5 samples after it rises in
// the first word, so its leading and trailing edges are spaced differently.
std::shared_ptr<host::Capture> ThreeRates() {
    return host::MakeCapture(
        kRate, kSamples,
        {{"CLK", BIT_LOW, {100, 105, 120, 130, 300, 305, 310, 315, 500, 520, 540, 560}}});
}

const std::vector<Frame> kThreeRateFrames{MakeFrame(100, 130), MakeFrame(300, 315),
                                          MakeFrame(500, 560)};

TEST(BusStats, SpacingOfTheSamplingEdgesWithinWords) {
    const auto capture = ThreeRates();
    const auto leading = Gathered(*capture, TwoBitSetup(false), kThreeRateFrames);
    EXPECT_EQ(leading->ClockSpacing().Count(), 3u);
    EXPECT_EQ(leading->ClockSpacing().Min(), 10u);
    EXPECT_EQ(leading->ClockSpacing().Median(), 20.0);
    EXPECT_EQ(leading->ClockSpacing().Max(), 40u);
    // Without ENABLE the load is the time that words cover.
    EXPECT_EQ(leading->BusySamples(), 30u + 15u + 60u);
    EXPECT_FALSE(leading->StartInside());

    BusSetup trailing_setup = TwoBitSetup(false);
    trailing_setup.trailing_edge = true;
    const auto trailing = Gathered(*capture, trailing_setup, kThreeRateFrames);
    EXPECT_EQ(trailing->ClockSpacing().Min(), 10u);
    EXPECT_EQ(trailing->ClockSpacing().Median(), 25.0);
    EXPECT_EQ(trailing->ClockSpacing().Max(), 40u);
}

TEST(BusStats, AStartPeriodCountsWhenItHoldsAWordsWorthOfSamplingEdges) {
    // One rising edge: part of a word, nothing whole lost.
    const auto part =
        host::MakeCapture(kRate, kSamples, {{"CLK", BIT_LOW, {10, 20}}, {"CS", BIT_LOW, {50}}});
    const auto part_stats = Gathered(*part, TwoBitSetup(true), {});
    EXPECT_FALSE(part_stats->StartInside());
    EXPECT_TRUE(part_stats->BeganActive());

    // Two: a whole 2-bit word may lie there. ENABLE never ends.
    const auto whole = host::MakeCapture(kRate, kSamples,
                                         {{"CLK", BIT_LOW, {10, 20, 30, 40}}, {"CS", BIT_LOW, {}}});
    const auto whole_stats = Gathered(*whole, TwoBitSetup(true), {});
    ASSERT_TRUE(whole_stats->StartInside());
    EXPECT_EQ(whole_stats->StartInside()->sampling_edges, 2u);
    EXPECT_FALSE(whole_stats->StartInside()->ends_at);
    EXPECT_EQ(whole_stats->BusySamples(), kSamples);
}

struct NothingCase {
    std::string name;
    std::vector<host::LineSpec> lines;
    bool with_enable;
    std::vector<Frame> frames;
    NothingCause cause;
};

class WhyNothing : public ::testing::TestWithParam<NothingCase> {};

TEST_P(WhyNothing, IsTheLikelyCause) {
    const NothingCase& c = GetParam();
    const auto capture = host::MakeCapture(kRate, kSamples, c.lines);
    for (const Gathering gathering : {Gathering::Everything, Gathering::Warnings}) {
        EXPECT_EQ(
            Gathered(*capture, TwoBitSetup(c.with_enable), c.frames, {}, gathering)->WhyNothing(),
            c.cause);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WhyNothing,
    ::testing::Values(
        NothingCase{
            "ClockWithoutEdges", {{"CLK", BIT_LOW, {}}}, false, {}, NothingCause::NoClockEdges},
        NothingCase{"OneClockCycleWithoutEnable",
                    {{"CLK", BIT_LOW, {10, 20}}},
                    false,
                    {},
                    NothingCause::TooFewClockEdges},
        NothingCase{"EnableAlwaysInactive",
                    {{"CLK", BIT_LOW, {10, 20}}, {"CS", BIT_HIGH, {}}},
                    true,
                    {},
                    NothingCause::EnableNeverActive},
        NothingCase{"EnableOnlyActiveAtTheStart",
                    {{"CLK", BIT_LOW, {10, 20, 30, 40}}, {"CS", BIT_LOW, {50}}},
                    true,
                    {},
                    NothingCause::EnableNeverActive},
        NothingCase{
            "EveryPeriodSkipped",
            {{"CLK", BIT_HIGH, {}}, {"CS", BIT_HIGH, {100, 200, 300, 400}}},
            true,
            {MakeFrame(100, 200, kClockIdleErrorFlags), MakeFrame(300, 400, kClockIdleErrorFlags)},
            NothingCause::EveryPeriodSkipped},
        // The bus's idle time taken for its transfers: the clock runs where ENABLE is
        // inactive.
        NothingCase{"ClockOutsideThePeriods",
                    {{"CLK", BIT_LOW, {110, 120, 130, 140}}, {"CS", BIT_HIGH, {50, 60, 300, 310}}},
                    true,
                    {},
                    NothingCause::ClockOutsidePeriods},
        NothingCase{"TooFewClockEdgesInThePeriods",
                    {{"CLK", BIT_LOW, {110, 120}}, {"CS", BIT_HIGH, {100, 200}}},
                    true,
                    {},
                    NothingCause::TooFewClockEdges}),
    test_support::CaseName());

}  // namespace
