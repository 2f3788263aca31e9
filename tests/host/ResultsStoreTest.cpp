// The results store under the plug-in's results object: what readers see before and after
// CommitResults, packet ids, the packet lookup of a frame, result strings and the export's
// progress and cancel check.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/sdk/HostDiagnostics.h"
#include "tests/support/PlainResults.h"

namespace {

using test_support::PlainResults;

const Channel kClock(CAPTURE_DEVICE_ID, 2);
const Channel kMosi(CAPTURE_DEVICE_ID, 0);

// Sets the fields these tests look at; the rest stays as the Frame constructor leaves it.
Frame MakeFrame(U64 start, U64 end, U64 data1 = 0) {
    Frame f;
    f.start_sample = start;
    f.end_sample = end;
    f.data1 = data1;
    return f;
}

TEST(ResultsStore, NothingIsVisibleBeforeCommitResults) {
    PlainResults results;
    results.AddMarker(5, UpArrow, kClock);
    // Ids are given out at once, 0 and then 1, even though readers still count no frames. The
    // packet id two lines on works the same way.
    EXPECT_EQ(results.AddFrame(MakeFrame(5, 9, 0x4C)), 0u);
    EXPECT_EQ(results.AddFrame(MakeFrame(10, 14)), 1u);
    EXPECT_EQ(results.CommitPacketAndStartNewPacket(), 0u);
    EXPECT_EQ(results.GetNumFrames(), 0u);
    EXPECT_EQ(results.GetNumPackets(), 0u);
    EXPECT_TRUE(results.GetMarkers(kClock).empty());
    EXPECT_EQ(results.GetPacketContainingFrameSequential(0), INVALID_RESULT_INDEX);

    // One commit makes the frames, the packet and the marker visible together.
    results.CommitResults();
    ASSERT_EQ(results.GetNumFrames(), 2u);
    EXPECT_EQ(results.GetFrame(0).data1, 0x4Cu);
    EXPECT_EQ(results.GetFrame(1).start_sample, 10u);
    EXPECT_EQ(results.GetNumPackets(), 1u);
    ASSERT_EQ(results.GetMarkers(kClock).size(), 1u);
    EXPECT_EQ(results.GetMarkers(kClock)[0].sample, 5u);
    EXPECT_EQ(results.GetMarkers(kClock)[0].type, UpArrow);
    EXPECT_TRUE(results.GetMarkers(kMosi).empty());
}

TEST(ResultsStore, MarkersAreKeptPerLineInOrder) {
    PlainResults results;
    results.AddMarker(7, UpArrow, kClock);
    // This marker comes between the two clock markers and has the lowest sample, but it must not
    // turn up in the clock's list, which stays 7, 9.
    results.AddMarker(3, ErrorSquare, kMosi);
    results.AddMarker(9, DownArrow, kClock);
    results.CommitResults();
    const auto clock = results.GetMarkers(kClock);
    ASSERT_EQ(clock.size(), 2u);
    EXPECT_EQ(clock[0].sample, 7u);
    EXPECT_EQ(clock[1].sample, 9u);
    EXPECT_EQ(clock[1].type, DownArrow);
    ASSERT_EQ(results.GetMarkers(kMosi).size(), 1u);
}

TEST(ResultsStore, PacketIdsAreDenseAndEmptyPacketsGetNone) {
    PlainResults results;
    // Closing a packet without frames returns the invalid index and uses up no id. That is why the
    // fifth call below returns 1 and not 4.
    EXPECT_EQ(results.CommitPacketAndStartNewPacket(), INVALID_RESULT_INDEX);
    results.AddFrame(MakeFrame(1, 2));
    results.AddFrame(MakeFrame(3, 4));
    results.AddFrame(MakeFrame(5, 6));
    EXPECT_EQ(results.CommitPacketAndStartNewPacket(), 0u);
    EXPECT_EQ(results.CommitPacketAndStartNewPacket(), INVALID_RESULT_INDEX);
    EXPECT_EQ(results.CommitPacketAndStartNewPacket(), INVALID_RESULT_INDEX);
    results.AddFrame(MakeFrame(7, 8));
    EXPECT_EQ(results.CommitPacketAndStartNewPacket(), 1u);
    results.CommitResults();

    const auto packets = results.GetPackets();
    ASSERT_EQ(packets.size(), 2u);
    // Both ends of a packet's range are inclusive: three frames give 0 to 2, and a packet of one
    // frame has the same first and last index.
    EXPECT_EQ(packets[0].first_frame, 0u);
    EXPECT_EQ(packets[0].last_frame, 2u);
    EXPECT_EQ(packets[1].first_frame, 3u);
    EXPECT_EQ(packets[1].last_frame, 3u);
}

TEST(ResultsStore, CloseOpenPacketClosesOnlyAPacketWithFrames) {
    PlainResults results;
    results.CloseOpenPacket();
    EXPECT_EQ(results.GetNumPackets(), 0u);
    results.AddFrame(MakeFrame(1, 2));
    results.AddFrame(MakeFrame(3, 4));
    // CommitResults is not called in this test, yet both frames can be read afterwards, so closing
    // the packet also publishes them. The second call finds no open frames and must not add an
    // empty packet.
    results.CloseOpenPacket();
    results.CloseOpenPacket();
    EXPECT_EQ(results.GetNumFrames(), 2u);
    ASSERT_EQ(results.GetNumPackets(), 1u);
    EXPECT_EQ(results.GetPacketContainingFrameSequential(1), 0u);
}

TEST(ResultsStore, GetFramePastTheEndIsAnEmptyFrame) {
    PlainResults results;
    results.AddFrame(MakeFrame(1, 2, 3));
    results.CommitResults();
    // There is one frame, at index 0. Index 5 must give zeroed fields instead of reading beyond
    // the store.
    const Frame f = results.GetFrame(5);
    EXPECT_EQ(f.start_sample, 0u);
    EXPECT_EQ(f.data1, 0u);
}

// Packets of `sizes` frames each, then `open` frames in the still open packet.
struct Layout {
    std::vector<U64> sizes;
    U64 open;
};

// The naive answer: the packet whose range holds the frame.
U64 NaivePacket(const std::vector<AnalyzerResults::Packet>& packets, U64 frame) {
    // The packet id is the position in the list. Ranges do not overlap, so the first match is the
    // only one; frames still in the open packet, or past the end, match none.
    for (U64 id = 0; id < packets.size(); ++id) {
        if (packets[id].first_frame <= frame && frame <= packets[id].last_frame) return id;
    }
    return INVALID_RESULT_INDEX;
}

// `sample` runs on across packets, so frames start 10 samples apart and end 5 after their start: 0
// to 5, 10 to 15 and so on. The single commit at the end publishes the closed packets and the open
// frames together.
void Fill(PlainResults& results, const Layout& layout) {
    U64 sample = 0;
    for (U64 size : layout.sizes) {
        for (U64 i = 0; i < size; ++i, sample += 10)
            results.AddFrame(MakeFrame(sample, sample + 5));
        results.CommitPacketAndStartNewPacket();
    }
    for (U64 i = 0; i < layout.open; ++i, sample += 10)
        results.AddFrame(MakeFrame(sample, sample + 5));
    results.CommitResults();
}

TEST(ResultsStore, PacketOfFrameInAnyOrder) {
    // The layouts include no frames at all and frames without a closed packet. {3, 1, 4} with 2
    // open makes ten frames: packets 0 to 2, 3 to 3 and 4 to 7, with frames 8 and 9 in none.
    const Layout layouts[] = {
        {{}, 0}, {{}, 3}, {{1}, 0}, {{3, 1, 4}, 0}, {{3, 1, 4}, 2}, {{1, 1, 1, 1, 1}, 1},
    };
    for (const Layout& layout : layouts) {
        PlainResults results;
        Fill(results, layout);
        const auto packets = results.GetPackets();
        const U64 frames = results.GetNumFrames();
        // The same results object answers the whole list, so a lookup that remembers its last
        // position must also cope with steps back and with jumps.
        std::vector<U64> order;
        for (U64 i = 0; i < frames + 2; ++i) order.push_back(i);  // ascending, past the end
        // The index is compared before it is lowered, so the loop handles 0 and then stops,
        // although an unsigned value cannot go below zero.
        for (U64 i = frames + 2; i-- > 0;) order.push_back(i);    // going back
        // Seeding with the frame count gives the same jumps in each run, so a failure can be
        // repeated. Adding 2 keeps the divisor above zero for the empty layout.
        std::mt19937_64 random(frames);
        for (int i = 0; i < 50; ++i) order.push_back(random() % (frames + 2));
        for (U64 frame : order) {
            EXPECT_EQ(results.GetPacketContainingFrameSequential(frame),
                      NaivePacket(packets, frame))
                << "frame " << frame << " of " << frames;
        }
    }
}

TEST(ResultsStore, FramesOfTheOpenPacketAreInNoPacket) {
    PlainResults results;
    // Closed packets hold frames 0 to 1 and 2 to 3, so the three open frames are 4, 5 and 6.
    Fill(results, {{2, 2}, 3});
    for (U64 frame = 4; frame < 7; ++frame) {
        // Compared with the plain number, all 64 bits set, and not with INVALID_RESULT_INDEX, so a
        // changed constant would show here.
        EXPECT_EQ(results.GetPacketContainingFrameSequential(frame), ~U64{0});
    }
    // Once closed, they have one.
    results.CloseOpenPacket();
    for (U64 frame = 4; frame < 7; ++frame) {
        EXPECT_EQ(results.GetPacketContainingFrameSequential(frame), 2u);
    }
}

TEST(ResultsStore, ResultStringsConcatenatePiecesAndClear) {
    PlainResults results;
    results.AddResultString("0x4C");
    // A null piece is skipped and does not end the list: the pieces after it are still joined.
    results.AddResultString("MOSI: ", "0x4C", nullptr, "; MISO: ", "0x80", "!");
    results.AddResultString("a", "b", "c", "d", "e", "f");
    // An empty text still counts as an entry of its own, the fourth.
    results.AddResultString("");
    ASSERT_EQ(results.GetResultStrings().size(), 4u);
    EXPECT_EQ(results.GetResultStrings()[0], "0x4C");
    EXPECT_EQ(results.GetResultStrings()[1], "MOSI: 0x4C; MISO: 0x80!");
    EXPECT_EQ(results.GetResultStrings()[2], "abcdef");
    EXPECT_EQ(results.GetResultStrings()[3], "");
    results.ClearResultStrings();
    EXPECT_TRUE(results.GetResultStrings().empty());
    results.AddResultString("x");
    EXPECT_EQ(results.GetResultStrings().size(), 1u);
}

TEST(ResultsStore, BubbleChannelsAreRecorded) {
    PlainResults results;
    results.AddChannelBubblesWillAppearOn(kMosi);
    results.AddChannelBubblesWillAppearOn(kClock);
    ASSERT_EQ(results.GetBubbleChannels().size(), 2u);
    EXPECT_EQ(results.GetBubbleChannels()[1], kClock);
}

TEST(ResultsStore, ExportProgressGoesToTheHandler) {
    PlainResults results;
    // Without a handler nobody can cancel, so the answer is false and the export goes on.
    EXPECT_FALSE(results.UpdateExportProgressAndCheckForCancel(1, 2));  // no handler

    std::vector<std::pair<U64, U64>> reports;
    // The handler keeps a reference to `reports`, which therefore has to live as long as progress
    // is reported.
    results.SetExportProgressHandler([&](U64 done, U64 total) {
        reports.emplace_back(done, total);
        return false;
    });
    host::DiagnosticsScope scope(false);
    EXPECT_FALSE(results.UpdateExportProgressAndCheckForCancel(3, 10));
    EXPECT_FALSE(results.UpdateExportProgressAndCheckForCancel(10, 10));
    EXPECT_EQ(reports, (std::vector<std::pair<U64, U64>>{{3, 10}, {10, 10}}));
    EXPECT_FALSE(scope.ExportCancelled());
}

TEST(ResultsStore, CancelMarksTheDiagnosticsScope) {
    PlainResults results;
    // Asks for a cancel from the second step on: 1 of 5 passes, 2 of 5 cancels.
    results.SetExportProgressHandler([](U64 done, U64) { return done >= 2; });
    host::DiagnosticsScope scope(false);
    EXPECT_FALSE(results.UpdateExportProgressAndCheckForCancel(1, 5));
    EXPECT_FALSE(scope.ExportCancelled());
    EXPECT_TRUE(results.UpdateExportProgressAndCheckForCancel(2, 5));
    EXPECT_TRUE(scope.ExportCancelled());
    // A cancel alone does not discard the export; the setting is needed too. It may be made after
    // the cancel and still takes effect.
    EXPECT_FALSE(scope.ShouldDiscardExport());
    scope.SetDiscardCancelledExports(true);
    EXPECT_TRUE(scope.ShouldDiscardExport());
}

// The answer comes from the handler alone, so it must be true even with no scope to mark and with
// a total of 0.
TEST(ResultsStore, CancelWithoutScopeStillAnswersTrue) {
    PlainResults results;
    results.SetExportProgressHandler([](U64, U64) { return true; });
    EXPECT_TRUE(results.UpdateExportProgressAndCheckForCancel(0, 0));
}

}  // namespace
