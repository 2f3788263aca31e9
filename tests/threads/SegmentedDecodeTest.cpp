// A capture decoded in segments on several analyzers at once, joined into one analyzer's
// results while a writer thread still fills the capture, gives exactly the frames and
// packets of one analyzer decoding it whole: on traffic of many periods, on real captures
// (each split at every gap of its chip select), and where the clock stops for good inside
// a period while chip select goes on. Stopping and a failing segment end it cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SegmentedRun.h"
#include "SpiFeed.h"
#include "capture/CaptureReader.h"
#include "host/model/CaptureBuilder.h"
#include "host/run/SegmentedDecode.h"
#include "host/run/Session.h"
#include "host/sdk/WorkerExit.h"
#include "plugin/QuobeSPIAnalyzer.h"
#include "tests/peer/ComparisonTables.h"
#include "tests/support/Paths.h"

namespace threads_test {
namespace {

void UseFourLines(QuobeSPIAnalyzerSettings& s) {
    s.mosi_channel = Channel(CAPTURE_DEVICE_ID, 0);
    s.miso_channel = Channel(CAPTURE_DEVICE_ID, 1);
    s.clock_channel = Channel(CAPTURE_DEVICE_ID, 2);
    s.enable_channel = Channel(CAPTURE_DEVICE_ID, 3);
}

TEST(SegmentedDecode, ManyPeriodsJoinAsOneDecode) {
    const auto capture = MakeSpiCapture(MakeWords(3000), 5);
    const Decoded whole = DecodeWhole(capture, UseFourLines);
    ASSERT_EQ(whole.frames.size(), 3000u);
    struct Case {
        Split split;
        U64 at_least;  // segments
    };
    // 600 periods of 5 words, 410 samples each.
    for (const auto& [split, at_least] :
         {Case{{1, 1, 50}, 590}, Case{{1, 4, 333}, 590}, Case{{2000, 3, 1000}, 100},
          Case{{500, 2, 4096, 2048}, 200}, Case{{1'000'000, 4, 64}, 1}}) {
        SCOPED_TRACE(testing::Message()
                     << "min " << split.min_samples << ", workers " << split.workers << ", step "
                     << split.step << ", window " << split.window);
        U64 joined = 0;
        ExpectSame(whole, DecodeInSegments(*capture, UseFourLines, split, &joined));
        EXPECT_GE(joined, at_least);
    }
}

// The flags of peer-decode.tsv that set up the bus, by line name or index.
Configure FromFlags(const host::Capture& capture, const std::vector<std::string>& words) {
    return [&capture, words](QuobeSPIAnalyzerSettings& s) {
        s.mosi_channel = s.miso_channel = s.enable_channel = UndefinedChannel();
        const auto line = [&capture](const std::string& name) {
            const int found = capture.FindLine(name);
            return Channel(CAPTURE_DEVICE_ID, found >= 0 ? static_cast<U32>(found)
                                                         : static_cast<U32>(std::stoul(name)));
        };
        for (size_t i = 0; i < words.size(); ++i) {
            const std::string& flag = words[i];
            const std::string value = i + 1 < words.size() ? words[i + 1] : "";
            if (flag == "--clock") s.clock_channel = line(value);
            if (flag == "--mosi") s.mosi_channel = line(value);
            if (flag == "--miso") s.miso_channel = line(value);
            if (flag == "--enable") s.enable_channel = line(value);
            if (flag == "--cpol") s.clock_inactive_level = value == "1" ? BIT_HIGH : BIT_LOW;
            if (flag == "--cpha") s.data_valid_edge = value == "1" ? TRAILING_EDGE : LEADING_EDGE;
            if (flag == "--bits") s.bits_per_transfer = static_cast<U32>(std::stoul(value));
            if (flag == "--lsb-first") s.shift_order = LSB_FIRST;
            if (flag == "--enable-active-high") s.enable_active_level = BIT_HIGH;
        }
    };
}

TEST(SegmentedDecode, RealCapturesSplitAtEveryGapJoinAsOneDecode) {
    std::vector<std::string> bad_lines;
    const std::vector<peer_test::PeerReading> readings =
        peer_test::ReadPeerReadings(test_support::kSpiCaptures + "/../peer-decode.tsv", bad_lines);
    EXPECT_TRUE(bad_lines.empty());
    int captures = 0;
    U64 segments = 0;
    for (const peer_test::PeerReading& reading : readings) {
        const std::vector<std::string>& flags = reading.flags;
        if (std::find(flags.begin(), flags.end(), "--enable") == flags.end()) continue;
        SCOPED_TRACE(reading.capture);
        const auto capture =
            capture::ReadCapture(test_support::kSpiCaptures + "/../" + reading.capture, {});
        const Configure configure = FromFlags(*capture, flags);
        const Decoded whole = DecodeWhole(capture, configure);
        U64 joined = 0;
        ExpectSame(whole, DecodeInSegments(*capture, configure, Split{1, 3, 37}, &joined));
        segments += joined;
        ++captures;
    }
    EXPECT_GT(captures, 20);
    // Most captures hold several periods.
    EXPECT_GT(segments, 2 * static_cast<U64>(captures));
}

// The clock stops, away from its idle level, in the middle of the second period, and chip
// select goes on. One analyzer waits for the clock's next edge to the end of the capture;
// the segments after that one would each see a period begin with the clock away from idle
// (an error frame), and are not joined.
TEST(SegmentedDecode, AClockThatStopsForGoodEndsTheDecodeWhereOneAnalyzerEnds) {
    std::vector<U64> clock;
    for (U64 t = 110; t < 190; t += 5) clock.push_back(t);  // one word: 8 pulses
    clock.push_back(310);                                   // and a rise that stays
    const auto capture =
        host::MakeCapture(1'000'000, 1000,
                          {{"MOSI", BIT_LOW, {112, 132}},
                           {"MISO", BIT_LOW, {}},
                           {"CLK", BIT_LOW, clock},
                           {"CS", BIT_HIGH, {100, 200, 300, 400, 500, 600, 700, 800}}});
    const Decoded whole = DecodeWhole(capture, UseFourLines);
    ASSERT_EQ(whole.frames.size(), 1u);
    ExpectSame(whole, DecodeInSegments(*capture, UseFourLines, Split{1, 4, 10}));
}

TEST(SegmentedDecode, StopsWhenAskedWhileTheCaptureIsStillRead) {
    const std::vector<SpiWord> words = MakeWords(2000);
    auto capture = MakeEmptySpiCapture();
    SegmentedRun run(capture, UseFourLines, 1, 4);
    run.Watch();
    SpiFeeder feeder(capture, words, 4, 3, true);
    run.Start();
    feeder.WaitUntilHeld();
    while (run.Session().Results()->GetNumFrames() < 100) std::this_thread::yield();
    run.Session().RequestStop();
    EXPECT_FALSE(run.Session().Wait());
    EXPECT_EQ(run.Session().WorkerError(), "");
    feeder.Release();
    feeder.Join();
}

TEST(SegmentedDecode, ASegmentThatCannotBeMadeFailsTheDecodeWithItsReason) {
    SegmentedRun run(MakeSpiCapture(MakeWords(40), 5), UseFourLines, 1, 2,
                     [] { return std::shared_ptr<Analyzer>(); });
    run.Watch();
    run.Start();
    EXPECT_FALSE(run.Session().Wait());
    EXPECT_EQ(run.Session().WorkerError(), "the plug-in made no analyzer for a segment");
}

}  // namespace
}  // namespace threads_test
