// A capture that keeps only samples `first` to `last` of what its writer writes: the levels
// at `first` from the transitions before it, only the transitions inside kept, publishing
// past `last` finishing it, and a cursor that begins at `first`.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "host/model/Capture.h"
#include "host/model/EdgeStore.h"
#include "host/sdk/AnalyzerChannelData.h"
#include "host/sdk/WorkerExit.h"
#include "tests/support/CaseName.h"

namespace {

struct Written {
    std::vector<U64> line0;  // transitions of line 0, low at sample 0
    std::vector<U64> line1;  // of line 1, high at sample 0
    U64 samples = 0;
};

// Adds the transitions of `line` below `limit` from index `next` on: one by one, or as one
// run counted from `start` (a file reader's piece of samples).
void AddBelow(host::Capture& capture, U32 line, const std::vector<U64>& transitions,
              std::size_t& next, U64 start, U64 limit, bool as_run) {
    std::vector<U32> run;
    for (; next < transitions.size() && transitions[next] < limit; ++next) {
        if (as_run) {
            run.push_back(static_cast<U32>(transitions[next] - start));
        } else {
            capture.AddTransition(line, transitions[next]);
        }
    }
    capture.AddTransitions(line, run.data(), run.size(), start);
}

// Writes as a reader does: transitions, then one publish per `chunk` samples, then Finish.
// Reports whether the capture's bounds ended the writing (LastSampleReached).
bool Write(host::Capture& capture, const Written& w, U64 chunk, bool as_runs) {
    try {
        std::size_t i0 = 0, i1 = 0;
        for (U64 end = chunk; end - chunk < w.samples; end += chunk) {
            const U64 limit = std::min(end, w.samples);
            AddBelow(capture, 0, w.line0, i0, end - chunk, limit, as_runs);
            AddBelow(capture, 1, w.line1, i1, end - chunk, limit, as_runs);
            capture.PublishSamples(limit);
        }
        capture.Finish(w.samples);
        return false;
    } catch (const host::LastSampleReached&) {
        return true;
    }
}

std::vector<U64> Transitions(const host::Capture& capture, U32 line) {
    std::vector<U64> samples;
    const host::EdgeStore& edges = capture.Edges(line);
    for (U64 i = 0; i < edges.Published(); ++i) samples.push_back(edges.At(i));
    return samples;
}

std::shared_ptr<host::Capture> TwoLines() {
    return std::make_shared<host::Capture>(
        1'000'000, std::vector<host::LineInfo>{{"A", BIT_LOW}, {"B", BIT_HIGH}});
}

struct BoundsCase {
    const char* name;
    host::SampleBounds bounds;
    BitState level0, level1;  // at `first`
    std::vector<U64> kept0, kept1;
    U64 samples;
    bool ended_early;
};

class CaptureBounds : public ::testing::TestWithParam<BoundsCase> {};

const Written kWritten{{10, 20, 30, 40}, {15, 35}, 100};

TEST_P(CaptureBounds, KeepWhatLiesInside) {
    const BoundsCase& c = GetParam();
    for (const auto& [chunk, as_runs] :
         {std::pair{U64{7}, false}, std::pair{U64{1000}, false}, std::pair{U64{7}, true},
          std::pair{U64{1000}, true}}) {
        SCOPED_TRACE(as_runs ? "in runs" : "one by one");
        auto capture = TwoLines();
        capture->SetBounds(c.bounds);
        EXPECT_EQ(Write(*capture, kWritten, chunk, as_runs), c.ended_early) << chunk;
        ASSERT_TRUE(capture->Finished());
        EXPECT_EQ(capture->FirstSample(), c.bounds.first);
        EXPECT_EQ(capture->InitialLevel(0), c.level0) << chunk;
        EXPECT_EQ(capture->InitialLevel(1), c.level1) << chunk;
        EXPECT_EQ(Transitions(*capture, 0), c.kept0) << chunk;
        EXPECT_EQ(Transitions(*capture, 1), c.kept1) << chunk;
        EXPECT_EQ(capture->SampleCount(), c.samples) << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureBounds,
    ::testing::Values(
        BoundsCase{
            "Whole", {0, ~U64{0}}, BIT_LOW, BIT_HIGH, {10, 20, 30, 40}, {15, 35}, 100, false},
        // A transition on the first sample sets the level there.
        BoundsCase{
            "FirstOnATransition", {20, ~U64{0}}, BIT_LOW, BIT_LOW, {30, 40}, {35}, 100, false},
        BoundsCase{
            "FirstBetween", {16, ~U64{0}}, BIT_HIGH, BIT_LOW, {20, 30, 40}, {35}, 100, false},
        // A transition on the last sample is kept; the count ends after it.
        BoundsCase{"LastOnATransition", {0, 30}, BIT_LOW, BIT_HIGH, {10, 20, 30}, {15}, 31, true},
        BoundsCase{"Inside", {12, 36}, BIT_HIGH, BIT_HIGH, {20, 30}, {15, 35}, 37, true},
        BoundsCase{"OneSample", {35, 35}, BIT_HIGH, BIT_HIGH, {}, {}, 36, true},
        // Bounds past the written samples: the capture ends where the writing ends.
        BoundsCase{"PastTheEnd", {50, 500}, BIT_LOW, BIT_HIGH, {}, {}, 100, false}),
    test_support::CaseName());

TEST(CaptureBounds, ACursorBeginsAtTheFirstSample) {
    auto capture = TwoLines();
    capture->SetBounds({25, 60});
    Write(*capture, kWritten, 1000, true);
    AnalyzerChannelData cursor(*capture, 0, nullptr);
    EXPECT_EQ(cursor.GetSampleNumber(), 25u);
    EXPECT_EQ(cursor.GetBitState(), BIT_LOW);
    EXPECT_FALSE(cursor.WouldAdvancingToAbsPositionCauseTransition(29));
    cursor.AdvanceToNextEdge();
    EXPECT_EQ(cursor.GetSampleNumber(), 30u);
    EXPECT_EQ(cursor.GetBitState(), BIT_HIGH);
    cursor.AdvanceToAbsPosition(60);
    EXPECT_EQ(cursor.GetBitState(), BIT_LOW);
    try {
        cursor.AdvanceToAbsPosition(61);
        ADD_FAILURE() << "sample 61 lies past the capture's end";
    } catch (const host::WorkerExit& exit) {
        EXPECT_EQ(exit.reason, host::WorkerExit::Reason::EndOfData);
    }
}

}  // namespace
