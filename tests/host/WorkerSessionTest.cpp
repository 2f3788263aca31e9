// The worker as the host runs it through host::Session: how it ends at the end of the
// data, on a stop request and on a line that the capture lacks, and what becomes of the
// open packet.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "ScriptedAnalyzer.h"
#include "host/model/CaptureBuilder.h"
#include "host/run/Session.h"
#include "host/sdk/AnalyzerChannelData.h"
#include "host/sdk/WorkerExit.h"

namespace {

using hosttest::ScriptedAnalyzer;

Channel Line(U32 index) {
    return Channel(CAPTURE_DEVICE_ID, index);
}

std::shared_ptr<host::Capture> SmallCapture() {
    return host::MakeCapture(1'000'000, 100, {{"D0", BIT_LOW, {10, 20, 30, 40}}});
}

// One frame per transition of line 0, committed but left in the open packet.
void FramePerEdge(ScriptedAnalyzer& a) {
    Channel line = Line(0);
    AnalyzerChannelData* cursor = a.GetAnalyzerChannelData(line);
    // The loop has no exit of its own. After the edge at 40 the next AdvanceToNextEdge does not
    // return, so no fifth frame is begun.
    for (;;) {
        // Read before the cursor moves, so that each frame starts where the one before it ended:
        // the second frame runs from 10 to 20.
        const U64 start = cursor->GetSampleNumber();
        cursor->AdvanceToNextEdge();
        Frame frame;
        frame.start_sample = start;
        frame.end_sample = cursor->GetSampleNumber();
        a.results->AddFrame(frame);
        a.results->CommitResults();
        a.ReportProgress(frame.end_sample);
        a.CheckIfThreadShouldExit();
    }
}

TEST(WorkerSession, EndOfDataEndsTheWorkerAndClosesTheOpenPacket) {
    ScriptedAnalyzer analyzer(FramePerEdge);
    host::Session session(analyzer);
    session.SetCapture(SmallCapture());
    EXPECT_TRUE(session.Run());
    EXPECT_FALSE(session.Running());
    EXPECT_EQ(session.WorkerError(), "");
    // Progress stays at the last value the worker reported, the end of the fourth frame, and is
    // not raised to the last sample, 99.
    EXPECT_EQ(session.Progress(), 40u);

    AnalyzerResults& results = *analyzer.results;
    ASSERT_EQ(results.GetNumFrames(), 4u);
    // FramePerEdge never closes a packet, so this one can only come from the end of the run. Its
    // last_frame is inclusive: 3 for four frames.
    ASSERT_EQ(results.GetNumPackets(), 1u);
    EXPECT_EQ(results.GetPackets()[0].first_frame, 0u);
    EXPECT_EQ(results.GetPackets()[0].last_frame, 3u);
    for (U64 i = 0; i < 4; ++i) EXPECT_EQ(results.GetPacketContainingFrameSequential(i), 0u);
}

TEST(WorkerSession, EmptyOpenPacketAtTheEndGetsNoId) {
    ScriptedAnalyzer analyzer([](ScriptedAnalyzer& a) {
        Channel line = Line(0);
        AnalyzerChannelData* cursor = a.GetAnalyzerChannelData(line);
        // No frame has been added yet, so this closes an empty packet, which gets no id either.
        // Only the packet with the one frame counts; the one opened after it is still empty when
        // the data ends.
        a.results->CommitPacketAndStartNewPacket();
        a.results->AddFrame(Frame());
        a.results->CommitPacketAndStartNewPacket();
        a.results->CommitResults();
        cursor->AdvanceToAbsPosition(100);  // past the last sample
    });
    host::Session session(analyzer);
    session.SetCapture(SmallCapture());
    EXPECT_TRUE(session.Run());
    EXPECT_EQ(analyzer.results->GetNumPackets(), 1u);
}

TEST(WorkerSession, AdvancingPastTheLastSampleEndsTheWorker) {
    bool reached_last_sample = false;
    ScriptedAnalyzer analyzer([&](ScriptedAnalyzer& a) {
        Channel line = Line(0);
        AnalyzerChannelData* cursor = a.GetAnalyzerChannelData(line);
        // Sample 99 is the last one, so this move must return. The flag set after it tells an end
        // at 100 from a worker that ended too early.
        cursor->AdvanceToAbsPosition(99);
        reached_last_sample = true;
        cursor->AdvanceToAbsPosition(100);
        ADD_FAILURE() << "the worker went on past the end of the data";
    });
    host::Session session(analyzer);
    session.SetCapture(SmallCapture());
    EXPECT_TRUE(session.Run());
    EXPECT_TRUE(reached_last_sample);
}

TEST(WorkerSession, LineNotInTheCaptureEndsTheWorkerWithAnError) {
    for (const Channel& missing : {Line(1), Channel(7, 0), UndefinedChannel()}) {
        ScriptedAnalyzer analyzer([missing](ScriptedAnalyzer& a) {
            Channel line = missing;
            // Leaves a frame in the open packet when the worker fails. The packet count of 0 below
            // shows that this error does not close the packet, as the end of the data does.
            a.results->AddFrame(Frame());
            a.GetAnalyzerChannelData(line);
            ADD_FAILURE() << "the worker got a cursor for a line the capture lacks";
        });
        host::Session session(analyzer);
        session.SetCapture(SmallCapture());
        EXPECT_FALSE(session.Run());
        // Run also returns false after a stop, so the error text is what tells a failure from a
        // stop.
        EXPECT_NE(session.WorkerError(), "");
        EXPECT_EQ(analyzer.results->GetNumPackets(), 0u);
    }
}

TEST(WorkerSession, ExceptionFromTheAnalyzerIsAnError) {
    ScriptedAnalyzer analyzer([](ScriptedAnalyzer&) { throw std::runtime_error("broken"); });
    host::Session session(analyzer);
    session.SetCapture(SmallCapture());
    EXPECT_FALSE(session.Run());
    EXPECT_NE(session.WorkerError().find("broken"), std::string::npos);
}

TEST(WorkerSession, EachRunGetsFreshCursorsAndResults) {
    ScriptedAnalyzer analyzer(FramePerEdge);
    host::Session session(analyzer);
    session.SetCapture(SmallCapture());
    ASSERT_TRUE(session.Run());
    const AnalyzerResults* first = analyzer.results.get();
    ASSERT_TRUE(session.Run());
    EXPECT_NE(analyzer.results.get(), first);
    // Four frames and not eight: nothing is carried over from the first run, and the new cursor
    // meets the edge at 10 again.
    EXPECT_EQ(analyzer.results->GetNumFrames(), 4u);
    EXPECT_EQ(session.Results(), analyzer.results.get());
}

TEST(WorkerSession, SessionNeedsAnAnalyzer2) {
    class OldStyle : public Analyzer {
      public:
        void RunWorker() override {}
        U32 FillSimulationData(U64, U32, SimulationChannelDescriptor**) override { return 0; }
        U32 MinimumSampleRate() override { return 0; }
        const char* GetAnalyzerName() const override { return ""; }
        bool WantsRerun() override { return false; }
    } analyzer;
    // The constructor itself must refuse the analyzer, before a capture is set or a worker
    // started.
    EXPECT_THROW(host::Session session(analyzer), std::invalid_argument);
}

TEST(WorkerSession, CheckIfThreadShouldExitAfterKillThread) {
    ScriptedAnalyzer analyzer([](ScriptedAnalyzer& a) {
        for (;;) {
            a.ReportProgress(1);
            // The only way out of this loop, which reads no data and so never meets its end.
            a.CheckIfThreadShouldExit();
            std::this_thread::yield();
        }
    });
    host::Session session(analyzer);
    session.SetCapture(SmallCapture());
    session.Start();
    while (session.Progress() != 1) std::this_thread::yield();
    analyzer.KillThread();
    // Checked without a Wait in between: KillThread returns only once the worker has ended.
    EXPECT_FALSE(session.Running());
    EXPECT_FALSE(session.Wait());
    EXPECT_EQ(session.WorkerError(), "");

    // Outside a run the stop request stays until the next start.
    try {
        analyzer.CheckIfThreadShouldExit();
        ADD_FAILURE() << "no WorkerExit after KillThread";
    } catch (const host::WorkerExit& exit) {
        EXPECT_EQ(exit.reason, host::WorkerExit::Reason::Stopped);
    }
}

TEST(WorkerSession, KillThreadWithoutWorkerDoesNothing) {
    ScriptedAnalyzer analyzer(FramePerEdge);
    // Leaves a stop request behind before a session exists. The start of the run must clear it, or
    // CheckIfThreadShouldExit would end FramePerEdge after its first frame and Run would return
    // false.
    analyzer.KillThread();
    host::Session session(analyzer);
    session.SetCapture(SmallCapture());
    EXPECT_TRUE(session.Run());
}

}  // namespace
