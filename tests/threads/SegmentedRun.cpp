/*
 * Decodes one capture in two ways and compares the outcomes. For the segmented way, a Refeed
 * thread copies a finished capture into a growing one, publishing step by step; the splitter, set
 * as that capture's publish watcher, works on what is published, and the session's worker joins
 * the segments into the primary analyzer's results. Collect copies either way's results into a
 * Decoded, which ExpectSame compares. The capture is configured before its feeder starts, and a
 * splitter set late is set while the feeder holds.
 */
#include "SegmentedRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace threads_test {

// The sizes are compared first, so that the loop indexes both sides within range. A failed ASSERT
// leaves only this function; the calling test goes on.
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

// Keeps frames and packets parallel: packets[i] belongs to frames[i], which ExpectSame relies on.
Decoded Collect(AnalyzerResults& results) {
    Decoded decoded;
    for (U64 i = 0; i < results.GetNumFrames(); ++i) {
        decoded.frames.push_back(results.GetFrame(i));
        decoded.packets.push_back(results.GetPacketContainingFrameSequential(i));
    }
    decoded.packet_count = results.GetNumPackets();
    return decoded;
}

// Settings are filled in before the session is made, and the results are copied out while session
// and analyzer still exist. A failed run is reported by EXPECT, since ASSERT cannot be used in a
// function that returns a value.
Decoded DecodeWhole(const std::shared_ptr<const host::Capture>& capture, const Configure& configure,
                    bool enable_at_start) {
    QuobeSPIAnalyzer analyzer;
    configure(*analyzer.settings);
    host::Session session(analyzer);
    session.SetCapture(capture);
    if (enable_at_start) {
        session.PresentChangeAtStart(analyzer.settings->enable_channel.mChannelIndex,
                                     analyzer.settings->enable_active_level);
    }
    EXPECT_TRUE(session.Run()) << session.WorkerError();
    return Collect(*session.Results());
}

// Creates the copy with the source's lines and starting levels but no samples, so that a caller
// can configure it before Start. The source is held by reference and must outlive this object.
Refeed::Refeed(const host::Capture& source, U64 step, U64 hold_at)
    : mSource(source), mStep(step), mHoldAt(hold_at) {
    std::vector<host::LineInfo> lines;
    for (U32 line = 0; line < source.LineCount(); ++line)
        lines.push_back({source.LineName(line), source.InitialLevel(line)});
    mCapture = std::make_shared<host::Capture>(source.SampleRate(), std::move(lines));
}

// Releases first: a thread still holding would otherwise never end, and the join would wait
// forever.
Refeed::~Refeed() {
    Release();
    if (mThread.joinable()) mThread.join();
}

void Refeed::Start() {
    mThread = std::thread([this] { Run(); });
}

void Refeed::WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return mHeld; });
}

// The flag stays set, so a release that comes before the hold lets the feeder straight through.
void Refeed::Release() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mReleased = true;
    }
    mChanged.notify_all();
}

// Each round writes every line's transitions below `limit`, then publishes up to it. With step
// 400, hold 1000 and 1500 samples in all, it publishes 400, 800, 1000 (and holds), 1400 and 1500.
void Refeed::Run() {
    std::vector<host::EdgeStore::Reader> readers;
    // Per line, a transition read from the source and not yet written.
    std::vector<std::optional<U64>> pending(mSource.LineCount());
    for (U32 line = 0; line < mSource.LineCount(); ++line)
        readers.emplace_back(mSource.Edges(line));
    const U64 total = mSource.SampleCount();
    bool holding = mHoldAt > 0;
    for (U64 end = mStep; end - mStep < total; end += mStep) {
        U64 limit = std::min(end, total);
        if (holding && limit >= mHoldAt) limit = std::min(mHoldAt, total);
        for (U32 line = 0; line < mSource.LineCount(); ++line) {
            const U64 count = mSource.Edges(line).Published();
            for (;;) {
                if (!pending[line] && readers[line].Position() < count)
                    pending[line] = readers[line].Read();
                // The limit is exclusive: a transition exactly on it stays pending for the next
                // round, as the reader has already moved past it.
                if (!pending[line] || *pending[line] >= limit) break;
                mCapture->AddTransition(line, *pending[line]);
                pending[line].reset();
            }
        }
        // Published only after all lines are written, so that no published range lacks
        // transitions.
        mCapture->PublishSamples(limit);
        if (holding && limit == mHoldAt) {
            holding = false;
            // Steps are counted on from the hold point, not from the end of the step it cut short.
            end = limit;
            std::unique_lock<std::mutex> lock(mMutex);
            mHeld = true;
            mChanged.notify_all();
            mChanged.wait(lock, [this] { return mReleased; });
        }
    }
    {
        // Also set at the end, so that WaitUntilHeld returns when the hold lies beyond the last
        // sample.
        std::lock_guard<std::mutex> lock(mMutex);
        mHeld = true;
    }
    mChanged.notify_all();
    mCapture->Finish(total);
}

// Each call makes a new analyzer with default settings; the configured ones go to SegmentedDecode
// as a settings string.
host::AnalyzerMaker MakeAnalyzers() {
    return [] { return std::make_shared<QuobeSPIAnalyzer>(); };
}

SegmentedRun::SegmentedRun(std::shared_ptr<host::Capture> capture, const Configure& configure,
                           U64 min_samples, unsigned workers, host::AnalyzerMaker make,
                           bool enable_at_start)
    : mCapture(std::move(capture)), mSession(mPrimary) {
    // Comes first because the plan below and the settings string are both taken from the primary's
    // settings.
    configure(*mPrimary.settings);
    QuobeSPIAnalyzerSettings& s = *mPrimary.settings;
    host::SegmentPlan plan;
    plan.enable_line = s.enable_channel.mChannelIndex;
    plan.enable_active = s.enable_active_level;
    plan.clock_line = s.clock_channel.mChannelIndex;
    plan.clock_idle = s.clock_inactive_level;
    plan.min_samples = min_samples;
    plan.workers = workers;
    plan.enable_at_start = enable_at_start;
    mSegmented = std::make_shared<host::SegmentedDecode>(mCapture, plan, std::move(make),
                                                         s.SaveSettingsString());
    EXPECT_TRUE(mSegmented->Begun());
    mSession.SetCapture(mCapture);
    host::ResultsMode mode;
    mode.keep_markers = false;
    mSession.SetResultsMode(mode);
}

SegmentedRun::~SegmentedRun() {
    // The capture is shared and can outlive this run, so it is left without a watcher.
    mCapture->SetPublishWatcher(nullptr);
}

void SegmentedRun::Watch() {
    mCapture->SetPublishWatcher(mSegmented);
}

void SegmentedRun::Start() {
    mSession.Start([this] { mSegmented->Run(mPrimary, *mSession.Results()); });
}

namespace {

// Waits until the decode's progress has stood still for a while: it has decoded what it
// can of what is published.
void WaitWhileProgressing(const host::Session& session) {
    using namespace std::chrono_literals;
    // Progress counts as stopped after more than 30 ms without change. After two seconds the wait
    // ends anyway, without failing the test.
    const auto give_up = std::chrono::steady_clock::now() + 2s;
    U64 seen = session.Progress();
    auto still_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(1ms);
        const U64 now = session.Progress();
        if (now != seen) {
            seen = now;
            still_since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - still_since > 30ms) {
            return;
        }
    }
}

}  // namespace

// Declares the feed before the run, so that the run is destroyed first, while the feed still holds
// the capture.
Decoded DecodeInSegments(const host::Capture& source, const Configure& configure,
                         const Split& split, U64* joined) {
    Refeed feed(source, split.step, split.watch_from);
    const auto& capture = feed.Capture();
    // A scratch copy of the settings, used just to learn which lines the analyzer reads; the
    // others keep only a count.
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
    SegmentedRun run(capture, configure, split.min_samples, split.workers, MakeAnalyzers(),
                     split.enable_at_start);
    if (split.watch_from == 0) run.Watch();
    run.Start();
    feed.Start();
    if (split.watch_from != 0) {
        // The feeder is stopped at `watch_from` here, so nothing is published while the splitter
        // is being set.
        feed.WaitUntilHeld();
        WaitWhileProgressing(run.Session());
        run.Watch();
        feed.Release();
    }
    EXPECT_TRUE(run.Session().Wait()) << run.Session().WorkerError();
    if (joined != nullptr) *joined = run.Joined();
    return Collect(*run.Session().Results());
}

}  // namespace threads_test
