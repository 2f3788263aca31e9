// The window between a capture's writer and the worker's cursors: with the lines kept only
// ahead of the cursors, the writer waits while more than the window is held, so memory
// stays bounded however far ahead the reading could run; and it gives way while a cursor
// waits for data, so a line that stays still while the others toggle for far longer than
// the window does not stop the decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "ScriptedAnalyzer.h"
#include "host/model/Capture.h"
#include "host/run/Session.h"
#include "host/sdk/AnalyzerChannelData.h"

namespace {

using hosttest::ScriptedAnalyzer;
using Keeping = host::EdgeStore::Keeping;

constexpr U64 kWindow = 256 * 1024;

std::shared_ptr<host::Capture> WindowedCapture() {
    auto capture = std::make_shared<host::Capture>(
        10'000'000, std::vector<host::LineInfo>{{"CLK", BIT_LOW}, {"DATA", BIT_LOW}});
    capture->SetKeeping(0, Keeping::AheadOfMarks);
    capture->SetKeeping(1, Keeping::AheadOfMarks);
    capture->SetWindow(kWindow);
    return capture;
}

// The worker walks line 0 edge by edge and moves line 1 along, as a decoder moves a data
// line to each clock edge; it records line 1's level and transitions passed at each edge.
struct Seen {
    U64 sample;
    BitState data;
    U32 passed;
    bool operator==(const Seen&) const = default;
};

void Walk(ScriptedAnalyzer& a, std::vector<Seen>& seen) {
    Channel clock(CAPTURE_DEVICE_ID, 0), data(CAPTURE_DEVICE_ID, 1);
    AnalyzerChannelData* c = a.GetAnalyzerChannelData(clock);
    AnalyzerChannelData* d = a.GetAnalyzerChannelData(data);
    for (;;) {
        c->AdvanceToNextEdge();
        const U32 passed = d->AdvanceToAbsPosition(c->GetSampleNumber());
        seen.push_back({c->GetSampleNumber(), d->GetBitState(), passed});
    }
}

TEST(BoundedWindow, AStillClockWhileDataTogglesFarBeyondTheWindowDoesNotStopTheDecode) {
    // Clock edges 100 apart, then none for four million samples in which the data line
    // toggles at every sample (megabytes of transitions), then clock edges again.
    constexpr U64 kPause = 4'000'000;
    std::vector<U64> clock;
    for (U64 s = 100; s <= 10'000; s += 100) clock.push_back(s);
    for (U64 s = 20'000 + kPause; s <= 30'000 + kPause; s += 100) clock.push_back(s);
    const U64 end = clock.back() + 10;

    auto capture = WindowedCapture();
    std::vector<Seen> seen;
    ScriptedAnalyzer analyzer([&](ScriptedAnalyzer& a) { Walk(a, seen); });
    host::Session session(analyzer);
    session.SetCapture(capture);
    session.Start();
    std::thread writer([&] {
        std::size_t next_clock = 0;
        for (U64 s = 1; s < end; ++s) {
            while (next_clock < clock.size() && clock[next_clock] == s) {
                capture->AddTransition(0, clock[next_clock++]);
            }
            if (s >= 15'000 && s < 15'000 + kPause) capture->AddTransition(1, s);
            if (s % 65536 == 0) capture->PublishSamples(s);
        }
        capture->Finish(end);
    });
    EXPECT_TRUE(session.Wait()) << session.WorkerError();
    writer.join();

    ASSERT_EQ(seen.size(), clock.size());
    for (std::size_t i = 0; i < clock.size(); ++i) {
        ASSERT_EQ(seen[i].sample, clock[i]) << i;
        const bool after_pause = clock[i] > 15'000;
        // kPause transitions, an even number: the level is low again after the pause.
        EXPECT_EQ(seen[i].data, BIT_LOW) << i;
        EXPECT_EQ(seen[i].passed, after_pause && clock[i - 1] < 15'000 ? kPause : 0u) << i;
    }
}

TEST(BoundedWindow, TheWriterWaitsForASlowWorker) {
    constexpr U64 kEdges = 4'000'000;
    auto capture = WindowedCapture();
    U64 most_held = 0;
    U64 walked = 0;
    ScriptedAnalyzer analyzer([&](ScriptedAnalyzer& a) {
        Channel clock(CAPTURE_DEVICE_ID, 0), data(CAPTURE_DEVICE_ID, 1);
        AnalyzerChannelData* c = a.GetAnalyzerChannelData(clock);
        AnalyzerChannelData* d = a.GetAnalyzerChannelData(data);
        for (;;) {
            c->AdvanceToNextEdge();
            d->AdvanceToAbsPosition(c->GetSampleNumber());
            // Slower than the writer, which would otherwise hold it all.
            if (++walked % 16384 == 0) {
                most_held = std::max(most_held, capture->BytesUsed());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
    host::Session session(analyzer);
    session.SetCapture(capture);
    session.Start();
    std::thread writer([&] {
        for (U64 i = 1; i <= kEdges; ++i) {
            capture->AddTransition(0, 2 * i);
            capture->AddTransition(1, 2 * i + 1);
            if (i % 10'000 == 0) capture->PublishSamples(2 * i + 2);
        }
        capture->Finish(2 * kEdges + 10);
    });
    EXPECT_TRUE(session.Wait()) << session.WorkerError();
    writer.join();
    EXPECT_EQ(walked, kEdges);
    // Held ahead of the cursors: the window, what one publication adds beyond it and the
    // blocks being filled (kept for reuse once released). Kept whole, the lines would take
    // over 8 MB.
    EXPECT_LT(most_held, 4 * kWindow);
    EXPECT_LT(capture->BytesUsed(), 4 * kWindow);
}

}  // namespace
