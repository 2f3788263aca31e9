// Cursors over a finished capture: edge-to-edge moves, the look-ahead operations, the
// convention for a transition exactly at the asked sample, far jumps across the blocks
// of the edge store, and the end of the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

#include "host/model/CaptureBuilder.h"
#include "host/model/EdgeStore.h"
#include "host/sdk/AnalyzerChannelData.h"
#include "host/sdk/WorkerExit.h"

namespace {

using host::WorkerExit;

// The reason of the WorkerExit that `op` throws, or nothing when it throws none.
template <typename Op>
std::optional<WorkerExit::Reason> ExitOf(Op&& op) {
    // Only WorkerExit is caught. Any other exception passes through and fails the calling test, so
    // an empty result means that `op` ran to its end.
    try {
        op();
    } catch (const WorkerExit& exit) {
        return exit.reason;
    }
    return std::nullopt;
}

// One line, low at sample 0, changing at 10, 20 and 35; 50 samples.
std::shared_ptr<host::Capture> ThreeEdges(BitState initial = BIT_LOW) {
    // With a low start the line is low on samples 0 to 9, high on 10 to 19, low on 20 to 34 and
    // high on 35 to 49. Starting high inverts every stretch and leaves the transitions where they
    // are.
    return host::MakeCapture(1'000'000, 50, {{"D0", initial, {10, 20, 35}}});
}

TEST(Cursor, MovesFromEdgeToEdge) {
    auto capture = ThreeEdges();
    AnalyzerChannelData cursor(*capture, 0, nullptr);
    EXPECT_EQ(cursor.GetSampleNumber(), 0u);
    EXPECT_EQ(cursor.GetBitState(), BIT_LOW);

    // Each transition flips the level, so from low the three edges read high, low, high.
    const std::vector<std::pair<U64, BitState>> expected = {
        {10, BIT_HIGH}, {20, BIT_LOW}, {35, BIT_HIGH}};
    for (const auto& [sample, level] : expected) {
        EXPECT_EQ(cursor.GetSampleOfNextEdge(), sample);
        cursor.AdvanceToNextEdge();
        EXPECT_EQ(cursor.GetSampleNumber(), sample);
        EXPECT_EQ(cursor.GetBitState(), level);
    }
}

// Transitions carry no level of their own: the same edge at 10 that rises from a low start must
// fall from a high one.
TEST(Cursor, StartsAtTheLineInitialLevel) {
    auto capture = ThreeEdges(BIT_HIGH);
    AnalyzerChannelData cursor(*capture, 0, nullptr);
    EXPECT_EQ(cursor.GetBitState(), BIT_HIGH);
    cursor.AdvanceToNextEdge();
    EXPECT_EQ(cursor.GetBitState(), BIT_LOW);
}

TEST(Cursor, LookAheadDoesNotMove) {
    auto capture = ThreeEdges();
    AnalyzerChannelData cursor(*capture, 0, nullptr);
    cursor.AdvanceToNextEdge();
    // Asking three times shows up a look-ahead that shifts the cursor's state: the second round
    // would then answer for a later edge.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cursor.GetSampleOfNextEdge(), 20u);
        // From 10 the next transition is at 20, so 49 lies past it and 19 is one sample short of
        // it.
        EXPECT_TRUE(cursor.WouldAdvancingToAbsPositionCauseTransition(49));
        EXPECT_FALSE(cursor.WouldAdvancingToAbsPositionCauseTransition(19));
    }
    EXPECT_EQ(cursor.GetSampleNumber(), 10u);
    EXPECT_EQ(cursor.GetBitState(), BIT_HIGH);
}

// A transition at exactly the asked sample counts; one at the cursor's own sample does not.
TEST(Cursor, WouldAdvancingCountsTransitionAtTheAskedSample) {
    struct Case {
        U64 cursor_at;  // reached with AdvanceToAbsPosition
        U64 asked;
        bool expected;
    };
    // The pair {10, 5} asks for a sample behind the cursor, and {35, 1000} for one past the 50
    // samples. Both answer false without an exit, the second because no transition follows 35.
    const Case cases[] = {
        {0, 0, false},   {0, 9, false},   {0, 10, true},   {0, 49, true},     {9, 10, true},
        {10, 10, false}, {10, 19, false}, {10, 20, true},  {10, 5, false},    {20, 34, false},
        {20, 35, true},  {35, 35, false}, {35, 49, false}, {35, 1000, false},
    };
    auto capture = ThreeEdges();
    for (const Case& c : cases) {
        // A new cursor for each case, because a cursor does not go back and the starting positions
        // do not only rise.
        AnalyzerChannelData cursor(*capture, 0, nullptr);
        cursor.AdvanceToAbsPosition(c.cursor_at);
        EXPECT_EQ(cursor.WouldAdvancingToAbsPositionCauseTransition(c.asked), c.expected)
            << "cursor at " << c.cursor_at << ", asked " << c.asked;
        EXPECT_EQ(cursor.GetSampleNumber(), c.cursor_at);
    }
}

// The return value counts the transitions after `from` up to and including `to`. From 11 to 36
// these are 20 and 35, so 2 are passed; from 10 to 20 only the one at 20 counts, as the one at 10
// was passed on the way there.
TEST(Cursor, AdvanceToAbsPositionTakesTheLevelAtTheSample) {
    struct Case {
        U64 from;
        U64 to;
        BitState level;
        U32 passed;
        U64 next_edge;
    };
    const Case cases[] = {
        {0, 9, BIT_LOW, 0, 10},   {0, 10, BIT_HIGH, 1, 20}, {0, 11, BIT_HIGH, 1, 20},
        {0, 20, BIT_LOW, 2, 35},  {0, 34, BIT_LOW, 2, 35},  {10, 20, BIT_LOW, 1, 35},
        {11, 36, BIT_HIGH, 2, 0}, {0, 49, BIT_HIGH, 3, 0},
    };
    auto capture = ThreeEdges();
    for (const Case& c : cases) {
        AnalyzerChannelData cursor(*capture, 0, nullptr);
        cursor.AdvanceToAbsPosition(c.from);
        EXPECT_EQ(cursor.AdvanceToAbsPosition(c.to), c.passed) << c.from << " -> " << c.to;
        EXPECT_EQ(cursor.GetSampleNumber(), c.to);
        EXPECT_EQ(cursor.GetBitState(), c.level) << c.from << " -> " << c.to;
        // 0 marks the cases with no edge left. Asking for the next one there would throw
        // WorkerExit instead of returning a sample.
        if (c.next_edge != 0) {
            EXPECT_EQ(cursor.GetSampleOfNextEdge(), c.next_edge);
        }
    }
}

// A target at or before the cursor passes nothing and leaves position, level and next edge as they
// were. Sample 19 would read high, so a cursor that did step back from 20 would show it in the
// level.
TEST(Cursor, AdvanceBackwardsOrToTheSameSampleStaysPut) {
    auto capture = ThreeEdges();
    for (U64 target : {U64{0}, U64{5}, U64{19}, U64{20}}) {
        AnalyzerChannelData cursor(*capture, 0, nullptr);
        cursor.AdvanceToAbsPosition(20);
        EXPECT_EQ(cursor.AdvanceToAbsPosition(target), 0u);
        EXPECT_EQ(cursor.GetSampleNumber(), 20u);
        EXPECT_EQ(cursor.GetBitState(), BIT_LOW);
        EXPECT_EQ(cursor.GetSampleOfNextEdge(), 35u);
    }
}

TEST(Cursor, EndOfDataEndsTheWorker) {
    auto capture = ThreeEdges();
    AnalyzerChannelData cursor(*capture, 0, nullptr);
    // 35 is the last transition, so from here both edge operations have nothing to find although
    // 14 samples still follow.
    cursor.AdvanceToAbsPosition(35);
    EXPECT_EQ(ExitOf([&] { cursor.AdvanceToNextEdge(); }), WorkerExit::Reason::EndOfData);
    EXPECT_EQ(ExitOf([&] { cursor.GetSampleOfNextEdge(); }), WorkerExit::Reason::EndOfData);
    // No transition can follow, so the answer is known without more data.
    EXPECT_EQ(ExitOf([&] { EXPECT_FALSE(cursor.WouldAdvancingToAbsPositionCauseTransition(500)); }),
              std::nullopt);
    // The last sample is 49: reaching it is fine, one past it is not.
    EXPECT_EQ(ExitOf([&] { cursor.AdvanceToAbsPosition(49); }), std::nullopt);
    EXPECT_EQ(cursor.GetBitState(), BIT_HIGH);
    EXPECT_EQ(ExitOf([&] { cursor.AdvanceToAbsPosition(50); }), WorkerExit::Reason::EndOfData);
    // The largest U64 must end the worker like any other sample past the end, and not wrap round
    // to a small position. The exit just before does not keep the cursor from being asked again.
    EXPECT_EQ(ExitOf([&] { cursor.AdvanceToAbsPosition(~U64{0}); }), WorkerExit::Reason::EndOfData);
}

// Without a transition the edge operations end the worker at once, yet moving by position still
// works up to the last sample, 99.
TEST(Cursor, LineWithoutTransitions) {
    auto capture = host::MakeCapture(1000, 100, {{"quiet", BIT_HIGH, {}}});
    AnalyzerChannelData cursor(*capture, 0, nullptr);
    EXPECT_FALSE(cursor.WouldAdvancingToAbsPositionCauseTransition(99));
    EXPECT_EQ(ExitOf([&] { cursor.GetSampleOfNextEdge(); }), WorkerExit::Reason::EndOfData);
    EXPECT_EQ(cursor.AdvanceToAbsPosition(99), 0u);
    EXPECT_EQ(cursor.GetBitState(), BIT_HIGH);
}

// A cursor presented with a transition added at the first sample (the host's
// --enable-at-start): the other level there, then the added transition on that sample,
// then the line's own. Each case starts with one operation and then walks on edge by edge.
TEST(Cursor, ATransitionAddedAtTheStartComesFirstOnThatSample) {
    enum class Op { NextEdge, SampleOfNext, Would, AbsPosition };
    struct Case {
        Op op;
        U64 sample;           // for Would and AbsPosition
        U64 answer;           // Would: 1 true, 0 false; AbsPosition: transitions passed;
                              // SampleOfNext: the sample
        U64 at;               // where the cursor stands after it
        BitState level;       // its level there
        U64 next_real_index;  // of the edges 10, 20, 35, the first still ahead
    };
    // The line starts high, so with the added transition the cursor reads low at first, high once
    // that one is passed, then low from 10, high from 20 and low from 35. Moving to 10 passes the
    // added transition and the one at 10: 2 passed, level low, and 20 (index 1) is next.
    const Case cases[] = {
        {Op::NextEdge, 0, 0, 0, BIT_HIGH, 0},
        {Op::SampleOfNext, 0, 0, 0, BIT_LOW, 0},
        // The added transition lies on the cursor's own sample: asking for that sample
        // moves nothing and passes nothing, any later one passes it.
        {Op::Would, 0, 0, 0, BIT_LOW, 0},
        {Op::Would, 1, 1, 0, BIT_LOW, 0},
        {Op::AbsPosition, 0, 0, 0, BIT_LOW, 0},
        {Op::AbsPosition, 5, 1, 5, BIT_HIGH, 0},
        {Op::AbsPosition, 10, 2, 10, BIT_LOW, 1},
        {Op::AbsPosition, 49, 4, 49, BIT_LOW, 3},
    };
    const std::vector<U64> real{10, 20, 35};
    for (const Case& c : cases) {
        // Names the case in a failure message as operation times 1000 plus sample: 3010 is
        // AbsPosition to 10.
        SCOPED_TRACE(static_cast<int>(c.op) * 1000 + static_cast<int>(c.sample));
        auto capture = ThreeEdges(BIT_HIGH);
        AnalyzerChannelData cursor(*capture, 0, nullptr);
        // Added before the cursor moves: the position stays 0 and only the level there turns to
        // the opposite of the line's own.
        cursor.AddTransitionAtStart();
        EXPECT_EQ(cursor.GetSampleNumber(), 0u);
        EXPECT_EQ(cursor.GetBitState(), BIT_LOW);
        switch (c.op) {
            case Op::NextEdge:
                cursor.AdvanceToNextEdge();
                break;
            case Op::SampleOfNext:
                EXPECT_EQ(cursor.GetSampleOfNextEdge(), c.answer);
                break;
            case Op::Would:
                EXPECT_EQ(cursor.WouldAdvancingToAbsPositionCauseTransition(c.sample),
                          c.answer == 1);
                break;
            case Op::AbsPosition:
                EXPECT_EQ(cursor.AdvanceToAbsPosition(c.sample), c.answer);
                break;
        }
        EXPECT_EQ(cursor.GetSampleNumber(), c.at);
        EXPECT_EQ(cursor.GetBitState(), c.level);
        // Still ahead: the added transition (when the cursor has not passed it), then the
        // line's own.
        std::vector<U64> ahead(real.begin() + static_cast<std::ptrdiff_t>(c.next_real_index),
                               real.end());
        // Low at sample 0 means that the added transition is still ahead. The level alone would
        // not tell, since the line is low after 10 and after 35 too; nor would the position, since
        // AdvanceToNextEdge passes the added transition without leaving 0.
        if (c.level == BIT_LOW && c.at == 0) ahead.insert(ahead.begin(), 0);
        for (U64 sample : ahead) {
            EXPECT_EQ(cursor.GetSampleOfNextEdge(), sample);
            EXPECT_TRUE(cursor.WouldAdvancingToAbsPositionCauseTransition(49));
            cursor.AdvanceToNextEdge();
            EXPECT_EQ(cursor.GetSampleNumber(), sample);
        }
        // Whatever operation came first, all four transitions are passed by now, an even number,
        // so the level is low again as at the start.
        EXPECT_EQ(cursor.GetBitState(), BIT_LOW);
        EXPECT_FALSE(cursor.WouldAdvancingToAbsPositionCauseTransition(49));
        EXPECT_EQ(ExitOf([&] { cursor.AdvanceToNextEdge(); }), WorkerExit::Reason::EndOfData);
    }
    // A line that never changes still has the added transition, and then no more.
    auto quiet = host::MakeCapture(1000, 100, {{"quiet", BIT_LOW, {}}});
    AnalyzerChannelData cursor(*quiet, 0, nullptr);
    cursor.AddTransitionAtStart();
    EXPECT_EQ(cursor.GetBitState(), BIT_HIGH);
    cursor.AdvanceToNextEdge();
    EXPECT_EQ(cursor.GetSampleNumber(), 0u);
    EXPECT_EQ(cursor.GetBitState(), BIT_LOW);
    EXPECT_EQ(ExitOf([&] { cursor.AdvanceToNextEdge(); }), WorkerExit::Reason::EndOfData);
}

// A line with many transitions, so that jumps cross the store's blocks of 16384 edges.
class ManyEdges : public ::testing::Test {
  protected:
    // 3 * 16384 + 1234 = 50386 edges: three full blocks and a fourth partly filled.
    static constexpr U64 kEdges = 3 * host::EdgeStore::kBlockSize + 1234;

    void SetUp() override {
        // A fixed seed gives the same edges for every test and run, so a failure can be repeated.
        std::mt19937_64 random(20240607);
        // A gap of at least 1 keeps the transitions strictly rising and the first one after sample
        // 0, as MakeCapture demands. Gaps of exactly 1 put edges on neighbouring samples.
        std::uniform_int_distribution<U64> gap(1, 9);
        U64 sample = 0;
        for (U64 i = 0; i < kEdges; ++i) {
            sample += gap(random);
            edges.push_back(sample);
        }
        // Leaves a quiet stretch after the last edge, so positions beyond it still lie within the
        // capture.
        sample_count = sample + 100;
        capture = host::MakeCapture(50'000'000, sample_count, {{"busy", BIT_LOW, edges}});
    }

    // Transitions at or before `sample`.
    U64 EdgesUpTo(U64 sample) const {
        // The count is also the index of the first edge after `sample`, and the tests use it both
        // ways. At edges[0] it is 1, and edges[1] is the next edge.
        return static_cast<U64>(std::upper_bound(edges.begin(), edges.end(), sample) -
                                edges.begin());
    }

    std::vector<U64> edges;
    U64 sample_count = 0;
    std::shared_ptr<host::Capture> capture;
};

TEST_F(ManyEdges, FarJumpsKeepTheLevelParity) {
    const U64 block = host::EdgeStore::kBlockSize;
    // The targets lie on and beside the block borders: edges[block - 1] is the last edge of the
    // first block and edges[block] the first of the second. The last three lie just before, on and
    // after the final edge.
    std::vector<U64> targets = {1,
                                edges[0],
                                edges[block - 1],
                                edges[block],
                                edges[block] - 1,
                                edges[block + 1],
                                edges[2 * block - 1] + 1,
                                edges[2 * block + 7],
                                edges[kEdges - 1] - 1,
                                edges[kEdges - 1],
                                sample_count - 1};
    for (U64 target : targets) {
        AnalyzerChannelData cursor(*capture, 0, nullptr);
        // No edge lies on sample 0, where the cursor starts, so the transitions passed are all
        // those up to the target.
        const U64 expected_passed = EdgesUpTo(target);
        EXPECT_EQ(cursor.AdvanceToAbsPosition(target), expected_passed) << target;
        // From a low start an odd number of transitions leaves the line high. A jump that
        // miscounts by one edge at a block border therefore gives the wrong level.
        EXPECT_EQ(cursor.GetBitState(), (expected_passed & 1) ? BIT_HIGH : BIT_LOW) << target;
        if (expected_passed < kEdges) {
            EXPECT_EQ(cursor.GetSampleOfNextEdge(), edges[expected_passed]) << target;
        }
        // LevelAt finds the level from the capture without the cursor and must agree with it.
        EXPECT_EQ(cursor.GetBitState(), host::LevelAt(*capture, 0, target));
    }
}

TEST_F(ManyEdges, MixedStepsAgreeWithCountingEdges) {
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int> kind(0, 9);
    // Gaps average 5 samples, so a short step passes none, one or a few edges, and a step of 0
    // must stay put. A long step can pass tens of thousands of edges and so whole blocks.
    std::uniform_int_distribution<U64> short_step(0, 12);
    std::uniform_int_distribution<U64> long_step(0, 200'000);
    AnalyzerChannelData cursor(*capture, 0, nullptr);
    U64 position = 0;
    for (int i = 0; i < 20000; ++i) {
        const int k = kind(random);
        // With no edge left the step to the next edge would end the worker, so the draw then falls
        // through to a short step.
        if (k == 0 && EdgesUpTo(position) < kEdges) {
            cursor.AdvanceToNextEdge();
            // `position` still holds the old place here, so its edge count indexes the edge that
            // the cursor has just moved to.
            position = edges[EdgesUpTo(position)];
        } else {
            const U64 step = k == 1 ? long_step(random) : short_step(random);
            // sample_count itself is already past the end, and moving there would throw. The walk
            // usually ends here, well before 20000 rounds.
            if (position + step >= sample_count) break;
            const U64 before = EdgesUpTo(position);
            position += step;
            EXPECT_EQ(cursor.AdvanceToAbsPosition(position), EdgesUpTo(position) - before);
        }
        ASSERT_EQ(cursor.GetSampleNumber(), position);
        ASSERT_EQ(cursor.GetBitState(), (EdgesUpTo(position) & 1) ? BIT_HIGH : BIT_LOW)
            << "at " << position;
        // The probe may lie past the end of the capture, but only from a position within its last
        // 12 samples. No edge follows there, so the answer is a plain false and no exit.
        const U64 probe = position + short_step(random);
        const bool expected = EdgesUpTo(probe) > EdgesUpTo(position);
        ASSERT_EQ(cursor.WouldAdvancingToAbsPositionCauseTransition(probe), expected);
    }
}

TEST_F(ManyEdges, WalkingEveryEdgeEndsAtTheLast) {
    AnalyzerChannelData cursor(*capture, 0, nullptr);
    for (U64 i = 0; i < kEdges; ++i) {
        ASSERT_EQ(cursor.GetSampleOfNextEdge(), edges[i]);
        cursor.AdvanceToNextEdge();
    }
    // kEdges is even, so the line ends low, as it began.
    EXPECT_EQ(cursor.GetBitState(), (kEdges & 1) ? BIT_HIGH : BIT_LOW);
    EXPECT_EQ(ExitOf([&] { cursor.AdvanceToNextEdge(); }), WorkerExit::Reason::EndOfData);
}

// A capture's storage follows its transitions, not its length.
TEST(LineModel, MemoryGrowsWithEdgesNotSamples) {
    // 2^40 samples, with a last transition too large for 32 bits. Both captures hold three
    // transitions, so they must use the same number of bytes.
    constexpr U64 kLong = U64{1} << 40;
    auto short_capture = host::MakeCapture(1'000'000, 100, {{"a", BIT_LOW, {10, 20, 30}}});
    auto long_capture = host::MakeCapture(1'000'000, kLong, {{"a", BIT_LOW, {10, 20, kLong - 2}}});
    EXPECT_EQ(long_capture->BytesUsed(), short_capture->BytesUsed());
    AnalyzerChannelData cursor(*long_capture, 0, nullptr);
    // A single move over nearly the whole length still counts the three transitions, and three
    // flips from low give high.
    EXPECT_EQ(cursor.AdvanceToAbsPosition(kLong - 1), 3u);
    EXPECT_EQ(cursor.GetBitState(), BIT_HIGH);
}

// In turn: a repeated sample, a falling one, one equal to the sample count (9 is the last of 10
// samples), and one on sample 0, where the level is already given as the initial level.
TEST(MakeCapture, RefusesTransitionsOutOfOrderOrOutside) {
    EXPECT_THROW(host::MakeCapture(1, 10, {{"a", BIT_LOW, {5, 5}}}), std::invalid_argument);
    EXPECT_THROW(host::MakeCapture(1, 10, {{"a", BIT_LOW, {6, 5}}}), std::invalid_argument);
    EXPECT_THROW(host::MakeCapture(1, 10, {{"a", BIT_LOW, {10}}}), std::invalid_argument);
    EXPECT_THROW(host::MakeCapture(1, 10, {{"a", BIT_LOW, {0}}}), std::invalid_argument);
}

}  // namespace
