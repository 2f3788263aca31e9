// A capture decoded in segments on several analyzers at once, joined into one analyzer's
// results while a writer thread still fills the capture, gives exactly the frames and
// packets of one analyzer decoding it whole: on traffic of many periods, on real captures
// (each split at every gap of its chip select), and where the clock stops for good inside
// a period while chip select goes on. Stopping and a failing segment end it cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SpiFeed.h"
#include "capture/CaptureReader.h"
#include "host/CaptureBuilder.h"
#include "host/SegmentedDecode.h"
#include "host/Session.h"
#include "host/WorkerExit.h"
#include "plugin/QuobeSPIAnalyzer.h"
#include "tests/peer/ComparisonTables.h"
#include "tests/support/Paths.h"

namespace threads_test {
namespace {

struct Decoded {
    std::vector<Frame> frames;
    std::vector<U64> packets;  // the packet of each frame
    U64 packet_count = 0;
};

void ExpectSame(const Decoded& whole, const Decoded& segmented) {
    ASSERT_EQ(segmented.frames.size(), whole.frames.size());
    for (size_t i = 0; i < whole.frames.size(); ++i) {
        const Frame& a = whole.frames[i];
        const Frame& b = segmented.frames[i];
        ASSERT_EQ(b.start_sample, a.start_sample) << "frame " << i;
        ASSERT_EQ(b.end_sample, a.end_sample) << "frame " << i;
        ASSERT_EQ(b.data1, a.data1) << "frame " << i;
        ASSERT_EQ(b.data2, a.data2) << "frame " << i;
        ASSERT_EQ(b.flags, a.flags) << "frame " << i;
        ASSERT_EQ(segmented.packets[i], whole.packets[i]) << "frame " << i;
    }
    EXPECT_EQ(segmented.packet_count, whole.packet_count);
}

Decoded Collect(AnalyzerResults& results) {
    Decoded decoded;
    for (U64 i = 0; i < results.GetNumFrames(); ++i) {
        decoded.frames.push_back(results.GetFrame(i));
        decoded.packets.push_back(results.GetPacketContainingFrameSequential(i));
    }
    decoded.packet_count = results.GetNumPackets();
    return decoded;
}

using Configure = std::function<void(QuobeSPIAnalyzerSettings&)>;

Decoded DecodeWhole(const std::shared_ptr<const host::Capture>& capture,
                    const Configure& configure) {
    QuobeSPIAnalyzer analyzer;
    configure(*analyzer.settings);
    host::Session session(analyzer);
    session.SetCapture(capture);
    EXPECT_TRUE(session.Run()) << session.WorkerError();
    return Collect(*session.Results());
}

// A copy of a finished capture that a thread writes as a file reader does: the transitions
// of `step` samples, then a publish, to the end.
class Refeed {
  public:
    Refeed(const host::Capture& source, U64 step) : mSource(source), mStep(step) {
        std::vector<host::LineInfo> lines;
        for (U32 line = 0; line < source.LineCount(); ++line)
            lines.push_back({source.LineName(line), source.InitialLevel(line)});
        mCapture = std::make_shared<host::Capture>(source.SampleRate(), std::move(lines));
    }
    ~Refeed() {
        if (mThread.joinable()) mThread.join();
    }
    const std::shared_ptr<host::Capture>& Capture() const { return mCapture; }
    void Start() {
        mThread = std::thread([this] { Run(); });
    }

  private:
    void Run() {
        std::vector<host::EdgeStore::Reader> readers;
        // Per line, a transition read from the source and not yet written.
        std::vector<std::optional<U64>> pending(mSource.LineCount());
        for (U32 line = 0; line < mSource.LineCount(); ++line)
            readers.emplace_back(mSource.Edges(line));
        const U64 total = mSource.SampleCount();
        for (U64 end = mStep; end - mStep < total; end += mStep) {
            const U64 limit = std::min(end, total);
            for (U32 line = 0; line < mSource.LineCount(); ++line) {
                const U64 count = mSource.Edges(line).Published();
                for (;;) {
                    if (!pending[line] && readers[line].Position() < count)
                        pending[line] = readers[line].Read();
                    if (!pending[line] || *pending[line] >= limit) break;
                    mCapture->AddTransition(line, *pending[line]);
                    pending[line].reset();
                }
            }
            mCapture->PublishSamples(limit);
        }
        mCapture->Finish(total);
    }

    const host::Capture& mSource;
    U64 mStep;
    std::shared_ptr<host::Capture> mCapture;
    std::thread mThread;
};

struct Split {
    U64 min_samples;
    unsigned workers;
    U64 step;
    U64 window = 0;  // bytes of transitions kept ahead of the cursors; 0 keeps everything
};

host::AnalyzerMaker MakeAnalyzers() {
    return [] { return std::make_shared<QuobeSPIAnalyzer>(); };
}

// A primary analyzer whose session's worker joins the segments of `capture`, which its
// writer splits while it publishes, set up as quobe-spi decode sets them up.
class SegmentedRun {
  public:
    SegmentedRun(std::shared_ptr<host::Capture> capture, const Configure& configure,
                 U64 min_samples, unsigned workers, host::AnalyzerMaker make = MakeAnalyzers())
        : mCapture(std::move(capture)), mSession(mPrimary) {
        configure(*mPrimary.settings);
        QuobeSPIAnalyzerSettings& s = *mPrimary.settings;
        host::SegmentPlan plan;
        plan.enable_line = s.enable_channel.mChannelIndex;
        plan.enable_active = s.enable_active_level;
        plan.min_samples = min_samples;
        plan.workers = workers;
        mSegmented = std::make_shared<host::SegmentedDecode>(mCapture, plan, std::move(make),
                                                             s.SaveSettingsString());
        EXPECT_TRUE(mSegmented->Begun());
        mCapture->SetPublishWatcher(mSegmented);
        mSession.SetCapture(mCapture);
        host::ResultsMode mode;
        mode.keep_markers = false;
        mSession.SetResultsMode(mode);
    }
    ~SegmentedRun() { mCapture->SetPublishWatcher(nullptr); }

    void Start() {
        mSession.Start([this] { mSegmented->Run(mPrimary, *mSession.Results()); });
    }
    host::Session& Session() { return mSession; }
    U64 Joined() const { return mSegmented->Joined(); }

  private:
    std::shared_ptr<host::Capture> mCapture;
    QuobeSPIAnalyzer mPrimary;
    host::Session mSession;
    std::shared_ptr<host::SegmentedDecode> mSegmented;
};

// Decodes `source` refed as it is read, in segments, into the primary session's results;
// the capture keeps only what lies ahead of the cursors, as a decode's does.
Decoded DecodeInSegments(const host::Capture& source, const Configure& configure,
                         const Split& split, U64* joined = nullptr) {
    Refeed feed(source, split.step);
    const auto& capture = feed.Capture();
    QuobeSPIAnalyzerSettings read;
    configure(read);
    for (U32 line = 0; line < capture->LineCount(); ++line) {
        const Channel channel(CAPTURE_DEVICE_ID, line);
        const bool is_read = channel == read.mosi_channel || channel == read.miso_channel ||
                             channel == read.clock_channel || channel == read.enable_channel;
        capture->SetKeeping(line, is_read ? host::EdgeStore::Keeping::AheadOfMarks
                                          : host::EdgeStore::Keeping::CountOnly);
    }
    capture->SetWindow(split.window);
    SegmentedRun run(capture, configure, split.min_samples, split.workers);
    run.Start();
    feed.Start();
    EXPECT_TRUE(run.Session().Wait()) << run.Session().WorkerError();
    if (joined != nullptr) *joined = run.Joined();
    return Collect(*run.Session().Results());
}

void UseFourLines(QuobeSPIAnalyzerSettings& s) {
    s.mosi_channel = Channel(CAPTURE_DEVICE_ID, 0);
    s.miso_channel = Channel(CAPTURE_DEVICE_ID, 1);
    s.clock_channel = Channel(CAPTURE_DEVICE_ID, 2);
    s.enable_channel = Channel(CAPTURE_DEVICE_ID, 3);
}

TEST(SegmentedDecode, ManyPeriodsJoinAsOneDecode) {
    const auto capture = MakeSpiCapture(MakeWords(3000), 5);
    const Decoded whole = DecodeWhole(capture, UseFourLines);
    ASSERT_EQ(whole.frames.size(), 3000u);
    struct Case {
        Split split;
        U64 at_least;  // segments
    };
    // 600 periods of 5 words, 410 samples each.
    for (const auto& [split, at_least] :
         {Case{{1, 1, 50}, 590}, Case{{1, 4, 333}, 590}, Case{{2000, 3, 1000}, 100},
          Case{{500, 2, 4096, 2048}, 200}, Case{{1'000'000, 4, 64}, 1}}) {
        SCOPED_TRACE(testing::Message()
                     << "min " << split.min_samples << ", workers " << split.workers << ", step "
                     << split.step << ", window " << split.window);
        U64 joined = 0;
        ExpectSame(whole, DecodeInSegments(*capture, UseFourLines, split, &joined));
        EXPECT_GE(joined, at_least);
    }
}

// The flags of peer-decode.tsv that set up the bus, by line name or index.
Configure FromFlags(const host::Capture& capture, const std::vector<std::string>& words) {
    return [&capture, words](QuobeSPIAnalyzerSettings& s) {
        s.mosi_channel = s.miso_channel = s.enable_channel = UndefinedChannel();
        const auto line = [&capture](const std::string& name) {
            const int found = capture.FindLine(name);
            return Channel(CAPTURE_DEVICE_ID, found >= 0 ? static_cast<U32>(found)
                                                         : static_cast<U32>(std::stoul(name)));
        };
        for (size_t i = 0; i < words.size(); ++i) {
            const std::string& flag = words[i];
            const std::string value = i + 1 < words.size() ? words[i + 1] : "";
            if (flag == "--clock") s.clock_channel = line(value);
            if (flag == "--mosi") s.mosi_channel = line(value);
            if (flag == "--miso") s.miso_channel = line(value);
            if (flag == "--enable") s.enable_channel = line(value);
            if (flag == "--cpol") s.clock_inactive_level = value == "1" ? BIT_HIGH : BIT_LOW;
            if (flag == "--cpha") s.data_valid_edge = value == "1" ? TRAILING_EDGE : LEADING_EDGE;
            if (flag == "--bits") s.bits_per_transfer = static_cast<U32>(std::stoul(value));
            if (flag == "--lsb-first") s.shift_order = LSB_FIRST;
            if (flag == "--enable-active-high") s.enable_active_level = BIT_HIGH;
        }
    };
}

TEST(SegmentedDecode, RealCapturesSplitAtEveryGapJoinAsOneDecode) {
    std::vector<std::string> bad_lines;
    const std::vector<peer_test::PeerReading> readings =
        peer_test::ReadPeerReadings(test_support::kSpiCaptures + "/../peer-decode.tsv", bad_lines);
    EXPECT_TRUE(bad_lines.empty());
    int captures = 0;
    U64 segments = 0;
    for (const peer_test::PeerReading& reading : readings) {
        const std::vector<std::string>& flags = reading.flags;
        if (std::find(flags.begin(), flags.end(), "--enable") == flags.end()) continue;
        SCOPED_TRACE(reading.capture);
        const auto capture =
            capture::ReadCapture(test_support::kSpiCaptures + "/../" + reading.capture, {});
        const Configure configure = FromFlags(*capture, flags);
        const Decoded whole = DecodeWhole(capture, configure);
        U64 joined = 0;
        ExpectSame(whole, DecodeInSegments(*capture, configure, Split{1, 3, 37}, &joined));
        segments += joined;
        ++captures;
    }
    EXPECT_GT(captures, 20);
    // Most captures hold several periods.
    EXPECT_GT(segments, 2 * static_cast<U64>(captures));
}

// The clock stops, away from its idle level, in the middle of the second period, and chip
// select goes on. One analyzer waits for the clock's next edge to the end of the capture;
// the segments after that one would each see a period begin with the clock away from idle
// (an error frame), and are not joined.
TEST(SegmentedDecode, AClockThatStopsForGoodEndsTheDecodeWhereOneAnalyzerEnds) {
    std::vector<U64> clock;
    for (U64 t = 110; t < 190; t += 5) clock.push_back(t);  // one word: 8 pulses
    clock.push_back(310);                                   // and a rise that stays
    const auto capture =
        host::MakeCapture(1'000'000, 1000,
                          {{"MOSI", BIT_LOW, {112, 132}},
                           {"MISO", BIT_LOW, {}},
                           {"CLK", BIT_LOW, clock},
                           {"CS", BIT_HIGH, {100, 200, 300, 400, 500, 600, 700, 800}}});
    const Decoded whole = DecodeWhole(capture, UseFourLines);
    ASSERT_EQ(whole.frames.size(), 1u);
    ExpectSame(whole, DecodeInSegments(*capture, UseFourLines, Split{1, 4, 10}));
}

TEST(SegmentedDecode, StopsWhenAskedWhileTheCaptureIsStillRead) {
    const std::vector<SpiWord> words = MakeWords(2000);
    auto capture = MakeEmptySpiCapture();
    SegmentedRun run(capture, UseFourLines, 1, 4);
    SpiFeeder feeder(capture, words, 4, 3, true);
    run.Start();
    feeder.WaitUntilHeld();
    while (run.Session().Results()->GetNumFrames() < 100) std::this_thread::yield();
    run.Session().RequestStop();
    EXPECT_FALSE(run.Session().Wait());
    EXPECT_EQ(run.Session().WorkerError(), "");
    feeder.Release();
    feeder.Join();
}

TEST(SegmentedDecode, ASegmentThatCannotBeMadeFailsTheDecodeWithItsReason) {
    SegmentedRun run(MakeSpiCapture(MakeWords(40), 5), UseFourLines, 1, 2,
                     [] { return std::shared_ptr<Analyzer>(); });
    run.Start();
    EXPECT_FALSE(run.Session().Wait());
    EXPECT_EQ(run.Session().WorkerError(), "the plug-in made no analyzer for a segment");
}

}  // namespace
}  // namespace threads_test
