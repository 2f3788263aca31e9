// The results store's compact columns: frames that do not fit the packed form, frames
// across column blocks, and markers in any order, of any type and any distance, all given
// back exactly as they were added.
#include <gtest/gtest.h>

#include <vector>

#include "host/sdk/AnalyzerResults.h"
#include "tests/support/PlainResults.h"

namespace {

using test_support::PlainResults;

Frame MakeFrame(U64 start, U64 end, U64 data1, U64 data2, U8 type, U8 flags) {
    Frame f;
    f.start_sample = start;
    f.end_sample = end;
    f.data1 = data1;
    f.data2 = data2;
    f.type = type;
    f.flags = flags;
    return f;
}

void ExpectSame(const Frame& got, const Frame& want, U64 index) {
    EXPECT_EQ(got.start_sample, want.start_sample) << index;
    EXPECT_EQ(got.end_sample, want.end_sample) << index;
    EXPECT_EQ(got.data1, want.data1) << index;
    EXPECT_EQ(got.data2, want.data2) << index;
    EXPECT_EQ(got.type, want.type) << index;
    EXPECT_EQ(got.flags, want.flags) << index;
}

TEST(ResultsColumns, FramesThatDoNotPackComeBackWhole) {
    const U64 far = U64{1} << 40;
    const std::vector<Frame> frames = {
        MakeFrame(10, 20, 0x4C, 0x80, 0, 0),
        MakeFrame(30, 30, 0xFFFFFFFF, 0, 1, 0x81),        // packs: 32-bit words
        MakeFrame(40, 50, U64{1} << 32, 7, 0, 0),         // a 33-bit MOSI word
        MakeFrame(60, 70, 1, ~U64{0}, 0, 0),              // a 64-bit MISO word
        MakeFrame(80, 80 + far, 2, 3, 0, 0),              // longer than 2^32 samples
        MakeFrame(far, far + 9, 4, 5, 0, 0),              // far from its block's start
        MakeFrame(5, 9, 6, 7, 2, 1),                      // before its block's start
        MakeFrame(~U64{0} - 1, ~U64{0}, 8, 9, 255, 255),  // at the end of all samples
        MakeFrame(100, 90, 10, 11, 0, 0),                 // ends before it starts
    };
    PlainResults results;
    for (const Frame& f : frames) results.AddFrame(f);
    results.CommitResults();
    ASSERT_EQ(results.GetNumFrames(), frames.size());
    for (U64 i = 0; i < frames.size(); ++i) ExpectSame(results.GetFrame(i), frames[i], i);
}

TEST(ResultsColumns, ManyFramesAcrossBlocks) {
    PlainResults results;
    std::vector<Frame> frames;
    U64 sample = 1000;
    for (U64 i = 0; i < 20000; ++i) {
        // Now and then a long gap, so that some blocks start far from the one before.
        sample += (i % 5000 == 4999) ? (U64{1} << 33) : 64;
        frames.push_back(MakeFrame(sample, sample + 56, i & 0xFF, (i * 7) & 0xFF, 0, 0));
        results.AddFrame(frames.back());
        if (i % 1000 == 0) results.CommitResults();
    }
    results.CommitResults();
    ASSERT_EQ(results.GetNumFrames(), frames.size());
    for (U64 i = 0; i < frames.size(); ++i) ExpectSame(results.GetFrame(i), frames[i], i);
}

TEST(ResultsColumns, MarkersInAnyOrderOfAnyTypeComeBackAsAdded) {
    const Channel clock(CAPTURE_DEVICE_ID, 2);
    const Channel other(CAPTURE_DEVICE_ID, 7);
    struct Added {
        Channel channel;
        U64 sample;
        MarkerType type;
    };
    const std::vector<Added> added = {
        {clock, 110, UpArrow},
        {clock, 130, UpArrow},
        {clock, 120, DownArrow},  // earlier than the one before
        {other, 0, ErrorSquare},
        {clock, ~U64{0}, Stop},  // the furthest sample after a near one
        {clock, 0, Zero},        // and back to the first
        {other, U64{1} << 63, static_cast<MarkerType>(-1)},
        {clock, 5, static_cast<MarkerType>(1000)},
        {clock, 6, static_cast<MarkerType>(1000)},
        {clock, 6, UpArrow},  // two markers on one sample
    };
    PlainResults results;
    for (const Added& a : added) results.AddMarker(a.sample, a.type, a.channel);
    EXPECT_TRUE(results.GetMarkers(clock).empty());
    results.CommitResults();
    for (const Channel& channel : {clock, other}) {
        std::vector<AnalyzerResults::Marker> want;
        for (const Added& a : added) {
            if (a.channel == channel) want.push_back({a.sample, a.type});
        }
        const auto got = results.GetMarkers(channel);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].sample, want[i].sample) << i;
            EXPECT_EQ(got[i].type, want[i].type) << i;
        }
    }
}

// A marker at every sampling edge of a long transfer takes about a byte.
TEST(ResultsColumns, SteadyMarkersTakeAboutAByteEach) {
    const Channel clock(CAPTURE_DEVICE_ID, 2);
    PlainResults results;
    const U64 before = results.BytesUsed();
    for (U64 i = 0; i < 1'000'000; ++i) results.AddMarker(100 + 8 * i, UpArrow, clock);
    results.CommitResults();
    const double per_marker = static_cast<double>(results.BytesUsed() - before) / 1e6;
    EXPECT_LT(per_marker, 1.2);
    const auto markers = results.GetMarkers(clock);
    ASSERT_EQ(markers.size(), 1'000'000u);
    EXPECT_EQ(markers.back().sample, 100 + 8 * 999'999u);
}

}  // namespace
