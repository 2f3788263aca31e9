// The results store read by one streaming reader while the worker writes it: a frame count
// that grows and waits, the id that the open packet will get, blocks released behind the
// reader and reused, the worker held within a window of the reader (and let go when the
// reader ends or the worker is stopped), and the observer of what is committed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>
#include <vector>

#include "host/model/ResultsMode.h"
#include "host/model/ResultsObserver.h"
#include "host/sdk/HostDiagnostics.h"
#include "tests/support/PlainResults.h"

namespace {

using test_support::PlainResults;

constexpr U64 kBlock = 4096;  // frames are released a block at a time
const Channel kClock(CAPTURE_DEVICE_ID, 2);

Frame FrameAt(U64 n) {
    Frame f;
    f.start_sample = 10 * n;
    f.end_sample = 10 * n + 5;
    f.data1 = n;
    return f;
}

class StreamedResults : public ::testing::Test {
  protected:
    void Stream(U64 window_frames = U64{1} << 16, bool keep_markers = false,
                host::ResultsObserver* observer = nullptr) {
        host::ResultsMode mode;
        mode.streamed = true;
        mode.window_frames = window_frames;
        mode.keep_markers = keep_markers;
        mode.observer = observer;
        results.SetResultsMode(mode, &stop);
    }
    // Adds frames `from` to `to` - 1, closing a packet after every `per_packet`.
    void Add(U64 from, U64 to, U64 per_packet) {
        for (U64 n = from; n < to; ++n) {
            results.AddFrame(FrameAt(n));
            if ((n + 1) % per_packet == 0) results.CommitPacketAndStartNewPacket();
            results.CommitResults();
        }
    }

    std::atomic<bool> stop{false};
    PlainResults results;
};

TEST_F(StreamedResults, TheCountGrowsAndTheOpenPacketHasTheIdItWillGet) {
    Stream();
    results.AddFrame(FrameAt(0));
    results.AddFrame(FrameAt(1));
    EXPECT_EQ(results.CommitPacketAndStartNewPacket(), 0u);
    results.AddFrame(FrameAt(2));
    results.CommitResults();
    ASSERT_EQ(results.GetNumFrames(), 3u);
    const U64 expected_packets[] = {0, 0, 1};
    for (U64 i = 0; i < 3; ++i) {
        EXPECT_EQ(results.GetFrame(i).data1, i);
        EXPECT_EQ(results.GetPacketContainingFrameSequential(i), expected_packets[i]) << i;
    }
    results.AddFrame(FrameAt(3));
    EXPECT_EQ(results.CommitPacketAndStartNewPacket(), 1u);
    results.AddFrame(FrameAt(4));
    results.CommitResults();
    results.EndOfResults(false);
    ASSERT_EQ(results.GetNumFrames(), 5u);
    EXPECT_EQ(results.GetFrame(3).data1, 3u);
    EXPECT_EQ(results.GetPacketContainingFrameSequential(3), 1u);
    // Decoding ended without closing the last packet (a stopped worker): no packet.
    EXPECT_EQ(results.GetFrame(4).data1, 4u);
    EXPECT_EQ(results.GetPacketContainingFrameSequential(4), INVALID_RESULT_INDEX);
    EXPECT_EQ(results.GetNumFrames(), 5u);
}

TEST_F(StreamedResults, AnExportOfADecodeThatEndedEarlyIsCancelledAndAWholeOneIsNot) {
    for (const bool complete : {false, true}) {
        PlainResults fresh;
        host::ResultsMode mode;
        mode.streamed = true;
        fresh.SetResultsMode(mode, &stop);
        fresh.AddFrame(FrameAt(0));
        fresh.CommitResults();
        fresh.EndOfResults(complete);
        host::DiagnosticsScope scope;
        EXPECT_EQ(fresh.GetNumFrames(), 1u);
        EXPECT_EQ(scope.ExportCancelled(), !complete) << complete;
    }
}

TEST_F(StreamedResults, FramesInAnEarlierBlockThanTheLastReadAreGone) {
    Stream();
    Add(0, 3 * kBlock, 7);
    results.EndOfResults(true);
    EXPECT_EQ(results.GetFrame(kBlock + 5).data1, kBlock + 5);
    EXPECT_EQ(results.GetFrame(kBlock).data1, kBlock);  // the same block: still there
    EXPECT_EQ(results.GetFrame(kBlock - 1).start_sample, 0u);
    EXPECT_EQ(results.GetFrame(kBlock - 1).data1, 0u);
    EXPECT_EQ(results.GetPacketContainingFrameSequential(kBlock + 5), (kBlock + 5) / 7);
    EXPECT_EQ(results.GetPacketContainingFrameSequential(3), INVALID_RESULT_INDEX);
}

TEST_F(StreamedResults, BlocksBehindTheReaderAreReused) {
    Stream();
    U64 bytes_early = 0;
    constexpr U64 kFrames = 2'000'000;
    for (U64 n = 0; n < kFrames; n += 1000) {
        Add(n, n + 1000, 9);
        // (Only as far as was added: a reader that caught up would wait for the worker.)
        for (U64 i = n; i < n + 1000 && i < results.GetNumFrames(); ++i) {
            ASSERT_EQ(results.GetFrame(i).data1, i);
            ASSERT_EQ(results.GetPacketContainingFrameSequential(i), i / 9);
        }
        if (n == 100'000) bytes_early = results.BytesUsed();
    }
    // Flat, but for a block of the small columns begun on the way.
    EXPECT_LT(results.BytesUsed(), bytes_early + 16 * 1024);

    PlainResults kept;
    for (U64 n = 0; n < kFrames; ++n) kept.AddFrame(FrameAt(n));
    kept.CommitResults();
    EXPECT_GT(kept.BytesUsed(), 10 * bytes_early);
}

TEST_F(StreamedResults, AReaderThatCaughtUpWaitsForTheWorkerAndItsEnd) {
    Stream();
    std::vector<U64> read;
    std::thread reader([&] {
        for (U64 i = 0; i < results.GetNumFrames(); ++i) {
            read.push_back(results.GetFrame(i).data1);
        }
    });
    // A few frames at a time, with pauses in which the reader has caught up.
    for (U64 n = 0; n < 50; n += 10) {
        Add(n, n + 10, 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    results.CloseOpenPacket();
    results.EndOfResults(true);
    reader.join();
    ASSERT_EQ(read.size(), 50u);
    for (U64 i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], i);
}

TEST_F(StreamedResults, TheWorkerStaysWithinTheWindowOfTheReader) {
    constexpr U64 kWindow = 3 * kBlock;
    constexpr U64 kFrames = 40 * kBlock;
    Stream(kWindow);
    std::thread worker([&] {
        Add(0, kFrames, 5);
        results.EndOfResults(true);
    });
    U64 most_ahead = 0;
    for (U64 i = 0; i < results.GetNumFrames(); ++i) {
        most_ahead = std::max(most_ahead, results.GetNumFrames() - i);
        ASSERT_EQ(results.GetFrame(i).data1, i);
        if (i % 997 == 0) std::this_thread::yield();
    }
    worker.join();
    // A commit beyond the window waits: the worker is at most a window ahead.
    EXPECT_LE(most_ahead, kWindow + 1);
}

TEST_F(StreamedResults, AReaderThatEndsOrAStopLetsTheWorkerGoOn) {
    for (const bool by_stop : {false, true}) {
        PlainResults fresh;
        host::ResultsMode mode;
        mode.streamed = true;
        mode.window_frames = 2 * kBlock;
        stop.store(false);
        fresh.SetResultsMode(mode, &stop);
        std::thread worker([&] {
            for (U64 n = 0; n < 10 * kBlock; ++n) {
                fresh.AddFrame(FrameAt(n));
                fresh.CommitResults();
            }
        });
        // The worker waits at the window's end until the reader goes or it is stopped.
        while (fresh.GetNumFrames() < 2 * kBlock) std::this_thread::yield();
        if (by_stop) {
            stop.store(true);
        } else {
            fresh.EndStreamedReading();
        }
        worker.join();
        EXPECT_EQ(fresh.GetNumFrames(), 10 * kBlock) << (by_stop ? "stop" : "reader ended");
    }
}

// Records what it is told, as text-free tuples.
class Recorder : public host::ResultsObserver {
  public:
    void OnMarker(const Channel& channel, U64 sample, MarkerType type) override {
        seen.emplace_back('m', sample, static_cast<U64>(type), channel.mChannelIndex);
    }
    void OnFrame(U64 frame_index, const Frame& frame) override {
        seen.emplace_back('f', frame_index, frame.data1, frame.start_sample);
    }
    void OnPacket(U64 packet_id, U64 first_frame, U64 last_frame) override {
        seen.emplace_back('p', packet_id, first_frame, last_frame);
    }
    std::vector<std::tuple<char, U64, U64, U64>> seen;
};

TEST_F(StreamedResults, TheObserverSeesEachCommitMarkersFramesThenPackets) {
    Recorder recorder;
    Stream(U64{1} << 16, false, &recorder);
    results.AddMarker(11, UpArrow, kClock);
    results.AddFrame(FrameAt(1));
    results.AddMarker(21, DownArrow, kClock);
    EXPECT_TRUE(recorder.seen.empty());  // nothing before the commit
    results.CommitResults();
    results.AddFrame(FrameAt(2));
    results.CommitPacketAndStartNewPacket();
    results.AddMarker(31, ErrorSquare, kClock);
    results.CommitResults();
    using Seen = std::tuple<char, U64, U64, U64>;
    const std::vector<Seen> expected{
        {'m', 11, UpArrow, 2},     {'m', 21, DownArrow, 2}, {'f', 0, 1, 10},
        {'m', 31, ErrorSquare, 2}, {'f', 1, 2, 20},         {'p', 0, 0, 1},
    };
    EXPECT_EQ(recorder.seen, expected);
    // The markers went to the observer only.
    EXPECT_TRUE(results.GetMarkers(kClock).empty());
}

TEST(KeptResults, AnObserverSeesWhatIsCommittedAndTheMarkersStay) {
    Recorder recorder;
    PlainResults results;
    host::ResultsMode mode;
    mode.observer = &recorder;
    results.SetResultsMode(mode, nullptr);
    results.AddMarker(5, UpArrow, kClock);
    results.AddFrame(FrameAt(0));
    results.CommitResults();
    EXPECT_EQ(recorder.seen.size(), 2u);
    ASSERT_EQ(results.GetMarkers(kClock).size(), 1u);
    EXPECT_EQ(results.GetFrame(0).data1, 0u);
}

}  // namespace
