// The files that `serve` keeps the decode's results in while it answers: the frames
// (FrameSpool) and the transcript (TranscriptSpool), each read back as written, also by
// threads that read while another appends.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/serve/FrameSpool.h"
#include "app/serve/TranscriptSpool.h"
#include "tests/support/CaseName.h"
#include "tests/support/ScratchDir.h"

namespace {

using app::serve::FrameSpool;
using app::serve::TranscriptSpool;
using test_support::ScratchDir;

// A frame whose every field is told by its index (and a shape: values past 32 bits, starts
// that go back, ends before starts).
Frame FrameOf(U64 i, int shape) {
    Frame f;
    f.start_sample = 1000 + i * 37;
    f.end_sample = f.start_sample + 30 + i % 7;
    f.data1 = i & 0xFF;
    f.data2 = (i * 13) & 0xFF;
    f.type = static_cast<U8>(i % 3);
    f.flags = static_cast<U8>(i % 5 == 0 ? 0x80 : 0);
    if (shape == 1) {
        f.start_sample += U64{1} << 40;
        f.end_sample += U64{3} << 40;
        f.data1 = ~U64{0} - i;
        f.data2 = U64{1} << 63;
    } else if (shape == 2) {
        f.start_sample = i % 2 == 0 ? 5'000'000 - i : 7;
        f.end_sample = i % 3 == 0 ? 0 : ~U64{0};
    }
    return f;
}

void ExpectSame(const Frame& a, const Frame& b, U64 i) {
    EXPECT_EQ(a.start_sample, b.start_sample) << "frame " << i;
    EXPECT_EQ(a.end_sample, b.end_sample) << "frame " << i;
    EXPECT_EQ(a.data1, b.data1) << "frame " << i;
    EXPECT_EQ(a.data2, b.data2) << "frame " << i;
    EXPECT_EQ(a.type, b.type) << "frame " << i;
    EXPECT_EQ(a.flags, b.flags) << "frame " << i;
}

struct FrameCase {
    const char* name;
    U64 count;
    int shape;
};

class ServeFrameSpool : public ::testing::TestWithParam<FrameCase> {};

// Read in order, backwards and scattered: more blocks than the cache holds, and the block
// still being filled.
TEST_P(ServeFrameSpool, ReadsBackEveryFrameAsAppended) {
    const FrameCase& c = GetParam();
    ScratchDir dir;
    FrameSpool spool(dir.Path());
    for (U64 i = 0; i < c.count; ++i) spool.Append(FrameOf(i, c.shape));
    ASSERT_EQ(spool.FrameCount(), c.count);
    for (U64 i = 0; i < c.count; ++i) ExpectSame(spool.FrameAt(i), FrameOf(i, c.shape), i);
    for (U64 i = c.count; i-- > 0;) ExpectSame(spool.FrameAt(i), FrameOf(i, c.shape), i);
    for (U64 k = 0; k < c.count; ++k) {
        const U64 i = (k * 7919) % c.count;
        ExpectSame(spool.FrameAt(i), FrameOf(i, c.shape), i);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ServeFrameSpool,
    ::testing::Values(FrameCase{"One", 1, 0}, FrameCase{"OneBlock", FrameSpool::kBlockFrames, 0},
                      FrameCase{"BlockAndOne", FrameSpool::kBlockFrames + 1, 0},
                      FrameCase{"PastTheCache",
                                FrameSpool::kBlockFrames*(FrameSpool::kCachedBlocks + 3) + 17, 0},
                      FrameCase{"WideValues", 3000, 1}, FrameCase{"Unordered", 3000, 2}),
    test_support::CaseName());

// The frames at a sample, found from the blocks' index, are those a search of every frame
// finds: at each frame's edges and between frames, over whole blocks and the one being
// filled, with no frame at all and past the last.
TEST(ServeFrameSpool, FindsTheFramesAtASampleAsASearchOfEveryFrameDoes) {
    for (const U64 count : {U64{0}, U64{1}, FrameSpool::kBlockFrames - 1, FrameSpool::kBlockFrames,
                            3 * FrameSpool::kBlockFrames + 17}) {
        ScratchDir dir;
        FrameSpool spool(dir.Path());
        std::vector<Frame> frames;
        for (U64 i = 0; i < count; ++i) {
            frames.push_back(FrameOf(i, 0));
            spool.Append(frames.back());
        }
        const auto first = [&](auto holds) {
            U64 i = 0;
            while (i < frames.size() && !holds(frames[i])) ++i;
            return i;
        };
        std::vector<U64> samples = {0, 5, ~U64{0}};
        for (const Frame& f : frames) {
            for (const U64 s : {f.start_sample - 1, f.start_sample, f.start_sample + 1,
                                f.end_sample - 1, f.end_sample, f.end_sample + 1}) {
                samples.push_back(s);
            }
        }
        for (const U64 s : samples) {
            EXPECT_EQ(spool.FirstStartingAfter(s),
                      first([s](const Frame& f) { return f.start_sample > s; }))
                << count << " frames, sample " << s;
            EXPECT_EQ(spool.FirstEndingFrom(s),
                      first([s](const Frame& f) { return f.end_sample >= s; }))
                << count << " frames, sample " << s;
        }
    }
}

// Four readers read every frame below the count they see while the writer appends.
TEST(ServeFrameSpoolThreads, ReadersSeeEveryCountedFrameWhileTheWriterAppends) {
    ScratchDir dir;
    FrameSpool spool(dir.Path());
    constexpr U64 kFrames = 200'000;
    std::atomic<bool> wrong{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&, r] {
            U64 seen = 0;
            while (seen < kFrames) {
                const U64 count = spool.FrameCount();
                // The newest frames, and some far behind them.
                for (U64 i = seen; i < count; i += 97) {
                    const U64 back = (i * (r + 3)) % (i + 1);
                    if (spool.FrameAt(i).data2 != FrameOf(i, 0).data2 ||
                        spool.FrameAt(back).start_sample != FrameOf(back, 0).start_sample) {
                        wrong.store(true);
                    }
                }
                seen = count;
            }
        });
    }
    for (U64 i = 0; i < kFrames; ++i) spool.Append(FrameOf(i, 0));
    for (auto& reader : readers) reader.join();
    EXPECT_FALSE(wrong.load());
}

// The lines of a finished transcript, as a reader of the whole text splits it: the export
// begins each line with a line feed, the empty text before the first is no line, and the
// last line runs to the end.
std::vector<std::string> SplitWhole(const std::string& text) {
    std::vector<std::size_t> starts;
    if (!text.empty() && text.front() != '\n') starts.push_back(0);
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        if (at + 1 < text.size()) starts.push_back(at + 1);
    }
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] - 1 : text.size();
        lines.push_back(text.substr(starts[i], end - starts[i]));
    }
    return lines;
}

std::string ManyLines(unsigned count) {
    std::string text;
    for (unsigned i = 0; i < count; ++i) {
        text += "\n[" + std::to_string(i) + "] " +
                std::string(i % 150, static_cast<char>('a' + i % 26));
    }
    return text;
}

struct TranscriptCase {
    const char* name;
    std::string text;
    std::size_t piece;  // bytes appended at a time
};

class ServeTranscriptSpool : public ::testing::TestWithParam<TranscriptCase> {};

// Appended a piece at a time: after each piece the lines counted read as they will once the
// text is whole, and a line still being written is not counted; finished, the lines are
// those of the whole text.
TEST_P(ServeTranscriptSpool, CountsAndReadsTheLinesOfTheWholeText) {
    const TranscriptCase& c = GetParam();
    const std::vector<std::string> whole = SplitWhole(c.text);
    ScratchDir dir;
    TranscriptSpool spool(dir.Path());
    for (std::size_t at = 0; at < c.text.size(); at += c.piece) {
        spool.Append(std::string_view(c.text).substr(at, c.piece));
        const TranscriptSpool::Count now = spool.Lines();
        ASSERT_FALSE(now.final);
        ASSERT_LE(now.lines, whole.size());
        // A line whose end has come is counted once a byte after it has.
        const std::size_t written = std::min(at + c.piece, c.text.size());
        ASSERT_GE(now.lines + 2, SplitWhole(c.text.substr(0, written)).size());
        if (now.lines > 0) {
            const U64 from = now.lines > 70 ? now.lines - 70 : 0;
            const std::vector<std::string> read = spool.Read(from, 1000);
            ASSERT_EQ(read.size(), now.lines - from);
            for (U64 i = from; i < now.lines; ++i) ASSERT_EQ(read[i - from], whole[i]) << i;
        }
    }
    spool.Finish();
    const TranscriptSpool::Count end = spool.Lines();
    EXPECT_TRUE(end.final);
    EXPECT_EQ(spool.Read(0, whole.size() + 5), whole);
    // From any line on, across the marks of every 64th line.
    for (U64 from = 0; from < whole.size(); from += 13) {
        const std::vector<std::string> read = spool.Read(from, 3);
        ASSERT_EQ(read.size(), std::min<U64>(3, whole.size() - from));
        for (std::size_t k = 0; k < read.size(); ++k) EXPECT_EQ(read[k], whole[from + k]);
    }
    EXPECT_TRUE(spool.Read(whole.size(), 10).empty());
}

INSTANTIATE_TEST_SUITE_P(Texts, ServeTranscriptSpool,
                         ::testing::Values(TranscriptCase{"Empty", "", 1},
                                           TranscriptCase{"LineFeedAlone", "\n", 1},
                                           TranscriptCase{"TwoLines", "\n[0] a\n[1] bc", 1},
                                           TranscriptCase{"FirstWithoutLineFeed", "a\nb\n\nc", 2},
                                           TranscriptCase{"EndsWithLineFeed", "\nab\ncd\n", 1},
                                           TranscriptCase{"EmptyLines", "\n\n\n\nx", 1},
                                           TranscriptCase{"ManyByteByByte", ManyLines(300), 1},
                                           TranscriptCase{"ManyInPieces", ManyLines(5000), 4093},
                                           TranscriptCase{"ManyAtOnce", ManyLines(5000), 1 << 30}),
                         test_support::CaseName());

// A reader reads the lines counted while the writer appends: each reads as in the whole text.
TEST(ServeTranscriptSpoolThreads, ReadersReadTheCountedLinesWhileTheWriterAppends) {
    const std::string text = ManyLines(20'000);
    const std::vector<std::string> whole = SplitWhole(text);
    ScratchDir dir;
    TranscriptSpool spool(dir.Path());
    std::atomic<bool> wrong{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            for (;;) {
                const TranscriptSpool::Count now = spool.Lines();
                const U64 from = now.lines > 40 ? now.lines - 40 : 0;
                const std::vector<std::string> read = spool.Read(from, 40);
                // At least the lines counted before (more may have come since).
                if (read.size() < std::min<U64>(40, now.lines - from)) wrong.store(true);
                for (std::size_t k = 0; k < read.size(); ++k) {
                    if (from + k >= whole.size() || read[k] != whole[from + k]) wrong.store(true);
                }
                if (now.final) return;
            }
        });
    }
    for (std::size_t at = 0; at < text.size(); at += 1000) {
        spool.Append(std::string_view(text).substr(at, 1000));
    }
    spool.Finish();
    for (auto& reader : readers) reader.join();
    EXPECT_FALSE(wrong.load());
    EXPECT_EQ(spool.Lines().lines, whole.size());
}

}  // namespace
