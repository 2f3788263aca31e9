// The compact edge store and the cursor on it: every length of distance code, groups and
// code blocks crossed, far jumps, all compared with the plain list of transitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "host/model/CaptureBuilder.h"
#include "host/model/EdgeStore.h"
#include "host/sdk/AnalyzerChannelData.h"
#include "tests/support/CaseName.h"

namespace {

struct Spacing {
    const char* name;
    std::vector<U64> distances;  // repeated in turn
    U64 count;
};

std::vector<U64> Transitions(const Spacing& spacing) {
    std::vector<U64> out;
    U64 sample = 0;
    for (U64 i = 0; i < spacing.count; ++i) {
        sample += spacing.distances[i % spacing.distances.size()];
        out.push_back(sample);
    }
    return out;
}

const std::vector<Spacing> kSpacings = {
    {"OneSampleApart", {1}, 5000},
    {"EveryCodeLength",
     {1, 127, 128, 16383, 16384, (U64{1} << 21) - 1, U64{1} << 21, U64{1} << 35, U64{1} << 49, 3},
     1000},
    {"SevenByteCodesAcrossCodeBlocks", {U64{1} << 48}, 30000},
    {"LongestCode", {1, U64{1} << 63}, 2},
    {"MixedSpacing", {4, 4, 4, 300, 4, 70000, 4, 4}, 70000},
};

std::shared_ptr<host::Capture> LineOf(const std::vector<U64>& transitions) {
    return host::MakeCapture(1000, transitions.back() + 2, {{"L", BIT_HIGH, transitions}});
}

class EdgeStoreSpacing : public ::testing::TestWithParam<Spacing> {};

TEST_P(EdgeStoreSpacing, GivesBackEveryTransition) {
    const std::vector<U64> expected = Transitions(GetParam());
    const auto capture = LineOf(expected);
    const host::EdgeStore& edges = capture->Edges(0);
    ASSERT_EQ(edges.Published(), expected.size());

    host::EdgeStore::Reader reader(edges);
    for (U64 i = 0; i < expected.size(); ++i) ASSERT_EQ(reader.Read(), expected[i]) << i;
    for (U64 i = 0; i < expected.size(); i += 1 + expected.size() / 97) {
        EXPECT_EQ(edges.At(i), expected[i]) << i;
        reader.Seek(i);
        EXPECT_EQ(reader.Read(), expected[i]) << i;
    }
}

// A file reader appends each piece's transitions as one run, counted from the piece's
// start: runs of every length, starting anywhere in a group, store what Append stores.
TEST_P(EdgeStoreSpacing, RunsStoreWhatSingleAppendsStore) {
    const std::vector<U64> expected = Transitions(GetParam());
    host::EdgeStore edges;
    std::mt19937 random(5);
    std::vector<U32> run;
    for (std::size_t i = 0; i < expected.size();) {
        const std::size_t most = 1 + random() % 150;
        const U64 start = expected[i] - random() % 3;
        run.clear();
        for (; i < expected.size() && run.size() < most && expected[i] - start <= ~U32{0}; ++i)
            run.push_back(static_cast<U32>(expected[i] - start));
        edges.AppendRun(run.data(), run.size(), start);
    }
    edges.Publish();
    ASSERT_EQ(edges.Published(), expected.size());
    host::EdgeStore::Reader reader(edges);
    for (U64 i = 0; i < expected.size(); ++i) ASSERT_EQ(reader.Read(), expected[i]) << i;
}

TEST_P(EdgeStoreSpacing, CountsAndLevelsMatchAPlainSearch) {
    const std::vector<U64> expected = Transitions(GetParam());
    const auto capture = LineOf(expected);
    const host::EdgeStore& edges = capture->Edges(0);
    std::vector<U64> probes = {0, expected.front() - 1, expected.front(), expected.back(),
                               expected.back() + 1};
    for (U64 i = 0; i < expected.size(); i += 1 + expected.size() / 53) {
        probes.push_back(expected[i] - 1);
        probes.push_back(expected[i]);
        probes.push_back(expected[i] + 1);
    }
    for (U64 probe : probes) {
        const U64 count = static_cast<U64>(
            std::upper_bound(expected.begin(), expected.end(), probe) - expected.begin());
        EXPECT_EQ(edges.CountThrough(probe, expected.size()), count) << probe;
        U64 written = 0;
        EXPECT_TRUE(edges.CountWrittenThrough(probe, written)) << probe;
        EXPECT_EQ(written, count) << probe;
        EXPECT_EQ(host::LevelAt(*capture, 0, probe), (count & 1) ? BIT_LOW : BIT_HIGH) << probe;
    }
    EXPECT_EQ(edges.CountThrough(expected.back(), expected.size() / 2), expected.size() / 2);
}

// Forward jumps of random lengths, near and far: passed counts, levels and the next edge
// as a plain walk over the list gives them.
// Moves a cursor along the line in steps that pass up to `most` transitions, landing on a
// transition or just before it, now and then a step to the next edge; every answer is
// compared with a plain search of the list.
void WalkLikeAPlainSearch(const std::vector<U64>& expected, U64 most, unsigned seed) {
    const auto capture = LineOf(expected);
    AnalyzerChannelData cursor(*capture, 0, nullptr);
    std::mt19937_64 random(seed);
    U64 position = 0;
    U64 next = 0;  // index of the first transition after `position`
    while (next + 1 < expected.size()) {
        const U64 reach = std::min<U64>(expected.size() - 1, next + random() % (most + 1));
        const U64 target = random() % 2 ? expected[reach] : expected[reach] - 1;
        if (target <= position) continue;
        const U64 after = static_cast<U64>(
            std::upper_bound(expected.begin(), expected.end(), target) - expected.begin());
        EXPECT_EQ(cursor.WouldAdvancingToAbsPositionCauseTransition(target), after > next);
        ASSERT_EQ(cursor.AdvanceToAbsPosition(target), after - next) << target;
        position = target;
        next = after;
        EXPECT_EQ(cursor.GetSampleNumber(), position);
        EXPECT_EQ(cursor.GetBitState(), (next & 1) ? BIT_LOW : BIT_HIGH);
        if (next < expected.size()) {
            ASSERT_EQ(cursor.GetSampleOfNextEdge(), expected[next]);
        }
        if (random() % 4 == 0 && next < expected.size()) {
            cursor.AdvanceToNextEdge();
            position = expected[next++];
            EXPECT_EQ(cursor.GetSampleNumber(), position);
        }
    }
}

TEST_P(EdgeStoreSpacing, CursorJumpsLikeAPlainWalk) {
    WalkLikeAPlainSearch(Transitions(GetParam()), 299, 7);
}

// A data line moved to each clock edge: steps that pass no transition, one or two.
TEST_P(EdgeStoreSpacing, ShortStepsLikeAPlainWalk) {
    WalkLikeAPlainSearch(Transitions(GetParam()), 2, 11);
}

INSTANTIATE_TEST_SUITE_P(Spacings, EdgeStoreSpacing, ::testing::ValuesIn(kSpacings),
                         test_support::CaseName());

// The memory per transition: one byte of code for a short distance, and the group header.
TEST(EdgeStoreMemory, ShortDistancesTakeAboutOneByteAndAQuarter) {
    std::vector<U64> transitions;
    for (U64 i = 1; i <= 1'000'000; ++i) transitions.push_back(i * 5);
    const auto capture = LineOf(transitions);
    const double per_edge = static_cast<double>(capture->BytesUsed()) / 1e6;
    EXPECT_GT(per_edge, 1.0);
    EXPECT_LT(per_edge, 1.5);
}

}  // namespace
