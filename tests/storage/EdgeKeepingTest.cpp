// What a line keeps of its transitions: everything, what lies ahead of its readers' marks,
// or only the count. A line read once, forward, while it is written stays as small as the
// distance between the writer and its slowest reader, and gives every transition as if it
// were all kept.
#include <gtest/gtest.h>

#include <vector>

#include "host/model/Capture.h"
#include "host/model/EdgeStore.h"

namespace {

using Keeping = host::EdgeStore::Keeping;

constexpr U64 kEdges = 3'000'000;
constexpr U64 kStep = 20'000;  // transitions between two publications

U64 SampleOf(U64 i) {
    return 3 * i + 1 + (i % 7);
}

// Reads on to transition `end`, expecting each sample.
void ExpectReadTo(host::EdgeStore::Reader& reader, U64 end) {
    while (reader.Position() < end) {
        const U64 index = reader.Position();
        ASSERT_EQ(reader.Read(), SampleOf(index)) << index;
    }
}

host::Capture TwoLines() {
    return host::Capture(1'000'000, {{"A", BIT_LOW}, {"B", BIT_LOW}});
}

// Appends transitions [from, to) to every line and publishes them.
void Append(host::Capture& capture, U64 from, U64 to) {
    for (U64 i = from; i < to; ++i) {
        for (U32 line = 0; line < capture.LineCount(); ++line)
            capture.AddTransition(line, SampleOf(i));
    }
    capture.PublishSamples(SampleOf(to - 1) + 1);
}

TEST(EdgeKeeping, AheadOfMarksKeepsOnlyWhatTheSlowestReaderHasNotPassed) {
    host::Capture capture = TwoLines();
    capture.SetKeeping(0, Keeping::AheadOfMarks);
    capture.SetKeeping(1, Keeping::AheadOfMarks);
    host::EdgeStore::Mark fast_mark, slow_mark;
    ASSERT_TRUE(capture.AttachReader(0, fast_mark));
    ASSERT_TRUE(capture.AttachReader(0, slow_mark));
    host::EdgeStore::Reader fast(capture.Edges(0), &fast_mark);
    host::EdgeStore::Reader slow(capture.Edges(0), &slow_mark);

    U64 bytes_early = 0;
    for (U64 from = 0; from < kEdges; from += kStep) {
        Append(capture, from, from + kStep);
        // The slow reader stays one step behind the fast one.
        ExpectReadTo(fast, from + kStep);
        ExpectReadTo(slow, from);
        if (from == 10 * kStep) bytes_early = capture.Edges(0).BytesUsed();
    }
    // Line 0 holds about two steps whatever the length; line 1, with no reader, is kept
    // whole (its readers may not have come yet).
    EXPECT_LT(capture.Edges(0).BytesUsed(), bytes_early + 128 * 1024);
    EXPECT_LT(capture.Edges(0).BytesUsed(), 600 * 1024u);
    EXPECT_GT(capture.Edges(1).BytesUsed(), kEdges);
    EXPECT_EQ(capture.Edges(0).Published(), kEdges);

    // The start is gone: a reader that comes now cannot be given it.
    host::EdgeStore::Mark late;
    EXPECT_FALSE(capture.AttachReader(0, late));
    capture.DetachReader(0, fast_mark);
    capture.DetachReader(0, slow_mark);
}

TEST(EdgeKeeping, CountOnlyCountsInLittleMemory) {
    host::Capture capture = TwoLines();
    capture.SetKeeping(1, Keeping::CountOnly);
    host::EdgeStore::Mark mark;
    EXPECT_FALSE(capture.AttachReader(1, mark));
    for (U64 from = 0; from < kEdges; from += kStep) Append(capture, from, from + kStep);
    EXPECT_EQ(capture.Edges(1).Published(), kEdges);
    EXPECT_LT(capture.Edges(1).BytesUsed(), 256 * 1024u);
    // Line 0 keeps everything, as by default.
    EXPECT_EQ(capture.Edges(0).At(kEdges / 2), SampleOf(kEdges / 2));
}

TEST(EdgeKeeping, AReaderThatLeavesNoLongerHoldsTheLineBack) {
    host::Capture capture = TwoLines();
    capture.SetKeeping(0, Keeping::AheadOfMarks);
    host::EdgeStore::Mark behind, ahead;
    ASSERT_TRUE(capture.AttachReader(0, behind));
    ASSERT_TRUE(capture.AttachReader(0, ahead));
    host::EdgeStore::Reader reader(capture.Edges(0), &ahead);
    for (U64 from = 0; from < kEdges / 3; from += kStep) {
        Append(capture, from, from + kStep);
        while (reader.Position() < from + kStep) reader.Read();
    }
    const U64 held_back = capture.Edges(0).BytesUsed();
    EXPECT_GT(held_back, kEdges / 3);  // the reader at the start holds everything
    capture.DetachReader(0, behind);
    for (U64 from = kEdges / 3; from < kEdges; from += kStep) {
        Append(capture, from, from + kStep);
        ExpectReadTo(reader, from + kStep);
    }
    // Its blocks were reused: nothing more was taken than the step appended before the
    // first release (three times as much if it were all kept).
    EXPECT_LE(capture.Edges(0).BytesUsed(), held_back + 128 * 1024);
    capture.DetachReader(0, ahead);
}

}  // namespace
