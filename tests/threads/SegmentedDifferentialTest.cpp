// Random traffic (tests/support/RandomBus.h) decoded in segments on several analyzers at
// once gives exactly the frames and packets of one analyzer decoding it whole: split at
// every gap the splitter allows or only now and then, published in steps of one sample to
// a thousand, with the capture kept only ahead of the cursors, and with the splitter set
// only after the first segment has decoded a part of the capture (a host that sets it
// late), and for a bus that begins inside a period, with that period decoded from its first
// sample. The seeds are fixed; QUOBE_SEGMENT_SEEDS=COUNT[,FIRST] runs others
// (scripts/segments-differential.sh).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SegmentedRun.h"
#include "SpiFeed.h"
#include "tests/support/RandomBus.h"

namespace threads_test {
namespace {

using test_support::RandomBus;

Configure FromBus(const RandomBus& bus) {
    return [&bus](QuobeSPIAnalyzerSettings& s) {
        s.mosi_channel = Channel(CAPTURE_DEVICE_ID, 0);
        s.miso_channel = Channel(CAPTURE_DEVICE_ID, 1);
        s.clock_channel = Channel(CAPTURE_DEVICE_ID, 2);
        s.enable_channel = Channel(CAPTURE_DEVICE_ID, 3);
        s.clock_inactive_level = bus.cpol;
        s.data_valid_edge = bus.cpha ? TRAILING_EDGE : LEADING_EDGE;
        s.bits_per_transfer = bus.bits;
        s.shift_order = bus.lsb_first ? LSB_FIRST : MSB_FIRST;
        s.enable_active_level = bus.enable_active_high ? BIT_HIGH : BIT_LOW;
    };
}

class RandomTraffic : public ::testing::TestWithParam<U32> {};

TEST_P(RandomTraffic, DecodedInSegmentsGivesOneAnalyzersFramesAndPackets) {
    const RandomBus bus = test_support::MakeRandomBus(GetParam());
    const U64 total = bus.capture->SampleCount();
    const Decoded whole = DecodeWhole(bus.capture, FromBus(bus));
    const U32 seed = GetParam();
    const Split splits[] = {
        // Every gap the splitter allows, published a few samples at a time.
        {1, 4, 1 + seed % 5},
        {1, 2 + seed % 3, 1 + seed % 97},
        // Now and then, in large steps.
        {total / 6 + 1, 3, 1000, 4096},
        // The splitter set once a third of the capture is published and decoded.
        {1, 4, 1 + seed % 13, 0, total / 3},
        {50, 3, 64 + seed % 200, 4096, total / 2},
    };
    for (const Split& split : splits) {
        SCOPED_TRACE(testing::Message()
                     << "seed " << seed << ", min " << split.min_samples << ", workers "
                     << split.workers << ", step " << split.step << ", window " << split.window
                     << ", watched from " << split.watch_from);
        ExpectSame(whole, DecodeInSegments(*bus.capture, FromBus(bus), split));
    }
    // A bus that begins inside a period, with that period decoded (--enable-at-start): with
    // the clock away from its idle level there, its error frame leaves the packet open.
    if (bus.periods.front().begin != 0) return;
    const Decoded from_start = DecodeWhole(bus.capture, FromBus(bus), true);
    for (Split split : splits) {
        split.enable_at_start = true;
        SCOPED_TRACE(testing::Message()
                     << "seed " << seed << " from its start, min " << split.min_samples
                     << ", workers " << split.workers << ", step " << split.step << ", window "
                     << split.window << ", watched from " << split.watch_from);
        ExpectSame(from_start, DecodeInSegments(*bus.capture, FromBus(bus), split));
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomTraffic, ::testing::ValuesIn(test_support::SeedsToRun(48)));

// Traffic that splits at every period, with the splitter set once the first segment has
// decoded 1000 of its 3000 words: splits are made only in what is still to be published,
// so no period is decoded twice.
TEST(SegmentedDecode, ASplitterSetLateSplitsOnlyWhatIsStillToCome) {
    const auto capture = MakeSpiCapture(MakeWords(3000), 3);
    const Configure four_lines = [](QuobeSPIAnalyzerSettings& s) {
        s.mosi_channel = Channel(CAPTURE_DEVICE_ID, 0);
        s.miso_channel = Channel(CAPTURE_DEVICE_ID, 1);
        s.clock_channel = Channel(CAPTURE_DEVICE_ID, 2);
        s.enable_channel = Channel(CAPTURE_DEVICE_ID, 3);
    };
    const Decoded whole = DecodeWhole(capture, four_lines);
    U64 joined = 0;
    ExpectSame(whole, DecodeInSegments(*capture, four_lines,
                                       Split{1, 4, 97, 0, capture->SampleCount() / 3}, &joined));
    // The part published later is still split.
    EXPECT_GT(joined, 100u);
}

}  // namespace
}  // namespace threads_test
