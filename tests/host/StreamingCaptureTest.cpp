// Cursors over a capture that is still being read: a writer thread appends transitions
// and publishes samples while the worker reads. The worker must see exactly what it sees
// over the finished capture, wait where data is not yet published, and end when asked to
// stop while it waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "ScriptedAnalyzer.h"
#include "host/model/CaptureBuilder.h"
#include "host/run/Session.h"
#include "host/sdk/AnalyzerChannelData.h"

namespace {

using hosttest::ScriptedAnalyzer;

Channel Line(U32 index) {
    return Channel(CAPTURE_DEVICE_ID, index);
}

// Waits until the worker reported `sample` (or ended), then gives a worker that wrongly
// ends instead of waiting the time to do so.
void AwaitWorkerAt(const host::Session& session, U64 sample) {
    while (session.Progress() < sample && session.Running()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// What the worker saw at one step: the clock-like line 0 moves edge by edge, line 1 is
// asked about and moved to each of those edges, as a decoder does with a data line.
struct Step {
    U64 sample;
    BitState level0;
    BitState level1;
    bool line1_changed;
    bool operator==(const Step&) const = default;
};

void WalkLines(ScriptedAnalyzer& a, std::vector<Step>& steps) {
    Channel c0 = Line(0), c1 = Line(1);
    AnalyzerChannelData* line0 = a.GetAnalyzerChannelData(c0);
    AnalyzerChannelData* line1 = a.GetAnalyzerChannelData(c1);
    for (;;) {
        const U64 next = line0->GetSampleOfNextEdge();
        const bool changed = line1->WouldAdvancingToAbsPositionCauseTransition(next);
        line0->AdvanceToNextEdge();
        line1->AdvanceToAbsPosition(next);
        steps.push_back({next, line0->GetBitState(), line1->GetBitState(), changed});
        a.ReportProgress(next);
    }
}

class StreamingCapture : public ::testing::Test {
  protected:
    void SetUp() override {
        std::mt19937_64 random(99);
        std::uniform_int_distribution<U64> gap0(1, 20), gap1(1, 60);
        for (U64 s = gap0(random); edges0.size() < 40000; s += gap0(random)) edges0.push_back(s);
        for (U64 s = gap1(random); s < edges0.back(); s += gap1(random)) edges1.push_back(s);
        sample_count = edges0.back() + 500;
    }

    std::vector<Step> Expected() const {
        std::vector<Step> steps;
        U64 previous = 0;
        for (U64 i = 0; i < edges0.size(); ++i) {
            const U64 s = edges0[i];
            const auto up_to = [&](U64 t) {
                return std::upper_bound(edges1.begin(), edges1.end(), t) - edges1.begin();
            };
            steps.push_back({s, (i & 1) ? BIT_LOW : BIT_HIGH, (up_to(s) & 1) ? BIT_HIGH : BIT_LOW,
                             up_to(s) > up_to(previous)});
            previous = s;
        }
        return steps;
    }

    std::shared_ptr<host::Capture> EmptyCapture() const {
        return std::make_shared<host::Capture>(
            10'000'000, std::vector<host::LineInfo>{{"L0", BIT_LOW}, {"L1", BIT_LOW}});
    }

    // Feeds the capture in chunks of samples; every fourth chunk it lets the worker catch
    // up with the published data first, so that the worker has to wait for the next.
    void Feed(host::Capture& capture, const host::Session& session) const {
        std::size_t i0 = 0, i1 = 0;
        int chunk = 0;
        for (U64 high = 3000;; high += 3000) {
            const U64 end = std::min(high, sample_count);
            while (i0 < edges0.size() && edges0[i0] < end) capture.AddTransition(0, edges0[i0++]);
            while (i1 < edges1.size() && edges1[i1] < end) capture.AddTransition(1, edges1[i1++]);
            if (end == sample_count) break;
            capture.PublishSamples(end);
            if (++chunk % 4 == 0 && i0 > 0) AwaitWorkerAt(session, edges0[i0 - 1]);
        }
        capture.Finish(sample_count);
    }

    std::vector<U64> edges0, edges1;
    U64 sample_count = 0;
};

TEST_F(StreamingCapture, WorkerSeesTheSameAsOverTheFinishedCapture) {
    const std::vector<Step> expected = Expected();

    std::vector<Step> finished_steps;
    ScriptedAnalyzer finished([&](ScriptedAnalyzer& a) { WalkLines(a, finished_steps); });
    host::Session finished_session(finished);
    finished_session.SetCapture(host::MakeCapture(
        10'000'000, sample_count, {{"L0", BIT_LOW, edges0}, {"L1", BIT_LOW, edges1}}));
    EXPECT_TRUE(finished_session.Run());
    EXPECT_TRUE(finished_steps == expected);

    std::vector<Step> streamed_steps;
    ScriptedAnalyzer streamed([&](ScriptedAnalyzer& a) { WalkLines(a, streamed_steps); });
    host::Session session(streamed);
    auto capture = EmptyCapture();
    session.SetCapture(capture);
    session.Start();
    std::thread writer([&] { Feed(*capture, session); });
    const bool reached_end = session.Wait();
    writer.join();
    EXPECT_TRUE(reached_end);
    ASSERT_EQ(streamed_steps.size(), expected.size());
    EXPECT_TRUE(streamed_steps == expected);
}

// Each operation first finds too little data published, and must wait for the second
// publication instead of answering from what it has.
TEST(StreamingCursor, OperationWaitsForDataNotYetPublished) {
    struct Case {
        const char* name;
        std::function<U64(AnalyzerChannelData&)> op;
        U64 first_known;   // samples published before the worker asks
        U64 late_edge;     // transition published afterwards
        U64 second_known;  // samples published with it
        U64 expected;
    };
    const Case cases[] = {
        {"AdvanceToNextEdge",
         [](AnalyzerChannelData& c) {
             c.AdvanceToNextEdge();
             return c.GetSampleNumber();
         },
         40, 50, 60, 50},
        {"GetSampleOfNextEdge", [](AnalyzerChannelData& c) { return c.GetSampleOfNextEdge(); }, 40,
         65, 90, 65},
        {"AdvanceToAbsPosition",
         [](AnalyzerChannelData& c) {
             c.AdvanceToAbsPosition(80);
             return U64{c.GetBitState()};
         },
         40, 60, 90, U64{BIT_HIGH}},
        {"WouldAdvancingToAbsPositionCauseTransition",
         [](AnalyzerChannelData& c) {
             return U64{c.WouldAdvancingToAbsPositionCauseTransition(70)};
         },
         50, 65, 90, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        U64 answer = ~U64{0};
        ScriptedAnalyzer analyzer([&](ScriptedAnalyzer& a) {
            Channel line = Line(0);
            AnalyzerChannelData* cursor = a.GetAnalyzerChannelData(line);
            a.ReportProgress(1);
            answer = c.op(*cursor);
        });
        auto capture = std::make_shared<host::Capture>(
            1'000'000, std::vector<host::LineInfo>{{"L0", BIT_LOW}});
        host::Session session(analyzer);
        session.SetCapture(capture);
        session.Start();
        capture->PublishSamples(c.first_known);
        AwaitWorkerAt(session, 1);
        capture->AddTransition(0, c.late_edge);
        capture->PublishSamples(c.second_known);
        capture->Finish(100);
        EXPECT_TRUE(session.Wait());
        EXPECT_EQ(answer, c.expected);
    }
}

TEST(StreamingCursor, AStepPastAPublishedTransitionWaitsForWhatLiesBeyondIt) {
    // The step passes the transition at 30, which is published, and one at 60, which is
    // not yet: it waits for the samples up to 80 and passes both.
    U32 passed = 0;
    BitState level = BIT_LOW;
    ScriptedAnalyzer analyzer([&](ScriptedAnalyzer& a) {
        Channel line = Line(0);
        AnalyzerChannelData* cursor = a.GetAnalyzerChannelData(line);
        cursor->GetSampleOfNextEdge();
        a.ReportProgress(1);
        passed = cursor->AdvanceToAbsPosition(80);
        level = cursor->GetBitState();
    });
    auto capture =
        std::make_shared<host::Capture>(1'000'000, std::vector<host::LineInfo>{{"L0", BIT_LOW}});
    host::Session session(analyzer);
    session.SetCapture(capture);
    session.Start();
    capture->AddTransition(0, 30);
    capture->PublishSamples(40);
    AwaitWorkerAt(session, 1);
    capture->AddTransition(0, 60);
    capture->PublishSamples(90);
    capture->Finish(100);
    EXPECT_TRUE(session.Wait());
    EXPECT_EQ(passed, 2u);
    EXPECT_EQ(level, BIT_LOW);
}

// A capture whose reading never finishes: the worker waits at the end of what is
// published until it is told to stop.
TEST(StreamingCursor, StopWhileACursorWaitsEndsTheWorker) {
    enum class How { KillThread, Stop, RequestStop };
    for (How how : {How::KillThread, How::Stop, How::RequestStop}) {
        SCOPED_TRACE(static_cast<int>(how));
        ScriptedAnalyzer analyzer([](ScriptedAnalyzer& a) {
            Channel line = Line(0);
            AnalyzerChannelData* cursor = a.GetAnalyzerChannelData(line);
            for (;;) {
                cursor->AdvanceToNextEdge();
                a.ReportProgress(cursor->GetSampleNumber());
            }
        });
        auto capture = std::make_shared<host::Capture>(
            1'000'000, std::vector<host::LineInfo>{{"L0", BIT_LOW}});
        for (U64 s = 10; s <= 100; s += 10) capture->AddTransition(0, s);
        capture->PublishSamples(101);
        host::Session session(analyzer);
        session.SetCapture(capture);
        session.Start();
        AwaitWorkerAt(session, 100);
        ASSERT_TRUE(session.Running());
        switch (how) {
            case How::KillThread:
                analyzer.KillThread();
                break;
            case How::Stop:
                session.Stop();
                break;
            case How::RequestStop:
                session.RequestStop();
                break;
        }
        EXPECT_FALSE(session.Wait());
        EXPECT_FALSE(session.Running());
        EXPECT_EQ(session.WorkerError(), "");
    }
}

TEST(StreamingCursor, FailedReadEndsTheWaitingWorker) {
    ScriptedAnalyzer analyzer([](ScriptedAnalyzer& a) {
        Channel line = Line(0);
        AnalyzerChannelData* cursor = a.GetAnalyzerChannelData(line);
        a.ReportProgress(1);
        cursor->AdvanceToNextEdge();
        ADD_FAILURE() << "an edge appeared from nowhere";
    });
    auto capture =
        std::make_shared<host::Capture>(1'000'000, std::vector<host::LineInfo>{{"L0", BIT_LOW}});
    host::Session session(analyzer);
    session.SetCapture(capture);
    session.Start();
    capture->PublishSamples(10);
    AwaitWorkerAt(session, 1);
    capture->Fail("read error");
    session.Wait();
    EXPECT_FALSE(session.Running());
    EXPECT_EQ(capture->FailureMessage(), "read error");
    EXPECT_TRUE(capture->Finished());
    EXPECT_EQ(capture->SampleCount(), 10u);
}

// Readers on another thread see only committed, complete frames while the worker adds.
TEST(StreamingCursor, ReadersSeeCommittedResultsWhileTheWorkerRuns) {
    std::vector<U64> edges;
    for (U64 s = 3; edges.size() < 20000; s += 3) edges.push_back(s);
    ScriptedAnalyzer analyzer([](ScriptedAnalyzer& a) {
        Channel line = Line(0);
        AnalyzerChannelData* cursor = a.GetAnalyzerChannelData(line);
        for (U64 n = 0;; ++n) {
            cursor->AdvanceToNextEdge();
            Frame frame;
            frame.start_sample = cursor->GetSampleNumber();
            frame.data1 = n;
            a.results->AddMarker(frame.start_sample, UpArrow, line);
            a.results->AddFrame(frame);
            if (n % 7 == 6) a.results->CommitPacketAndStartNewPacket();
            a.results->CommitResults();
        }
    });
    host::Session session(analyzer);
    session.SetCapture(host::MakeCapture(1'000'000, edges.back() + 1, {{"L0", BIT_LOW, edges}}));
    session.Start();
    AnalyzerResults* results = session.Results();
    U64 seen = 0;
    bool consistent = true;
    while (session.Running() || seen < edges.size()) {
        const U64 count = results->GetNumFrames();
        if (count < seen) consistent = false;
        for (U64 i = seen; i < count; ++i) {
            const Frame f = results->GetFrame(i);
            if (f.data1 != i || f.start_sample != edges[i]) consistent = false;
            const U64 packet = results->GetPacketContainingFrameSequential(i);
            if (packet != INVALID_RESULT_INDEX && packet != i / 7) consistent = false;
        }
        seen = count;
        if (!session.Running() && count == results->GetNumFrames()) break;
    }
    EXPECT_TRUE(session.Wait());
    EXPECT_TRUE(consistent);
    EXPECT_EQ(results->GetNumFrames(), edges.size());
    EXPECT_EQ(results->GetMarkers(Line(0)).size(), edges.size());
    EXPECT_EQ(results->GetNumPackets(), (edges.size() + 6) / 7);
}

}  // namespace
