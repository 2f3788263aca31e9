#include "host/run/SegmentedDecode.h"

#include <chrono>
#include <utility>

#include "host/model/EdgeStore.h"
#include "host/model/ResultsMode.h"
#include "host/model/ResultsStore.h"
#include "host/run/Session.h"
#include "host/sdk/Analyzer.h"
#include "host/sdk/AnalyzerResults.h"
#include "host/sdk/AnalyzerSettings.h"
#include "host/sdk/ResultsAccess.h"
#include "host/sdk/WorkerExit.h"

namespace host {

namespace {

// How long Run waits before it looks again for a segment's frames or its end; a segment
// takes milliseconds.
constexpr auto kJoinPoll = std::chrono::microseconds(200);
// The most frames a segment decodes ahead of Run's reading before it waits: with the
// window between reading and decoding, this keeps the segments decoded at once small.
constexpr U64 kSegmentWindowFrames = U64{1} << 13;

BitState LevelAfter(BitState initial, U64 transitions) {
    return (transitions & 1) != 0 ? Invert(initial) : initial;
}

}  // namespace

struct SegmentedDecode::Running {
    std::shared_ptr<Segment> segment;
    std::shared_ptr<Analyzer> analyzer;
    std::unique_ptr<Session> session;  // goes before its analyzer
    // Run's reading of its results: the next frame, and the packet of the last one.
    U64 next_frame = 0;
    U64 packet = INVALID_RESULT_INDEX;
};

SegmentedDecode::SegmentedDecode(std::shared_ptr<const Capture> capture, const SegmentPlan& plan,
                                 AnalyzerMaker make, std::string settings)
    : mCapture(std::move(capture)),
      mPlan(plan),
      mMake(std::move(make)),
      mSettings(std::move(settings)) {
    auto first = std::make_shared<Segment>();
    first->first_sample = mCapture->FirstSample();
    first->end_line = mPlan.enable_line;
    for (U32 line : mCapture->LinesWithTransitions()) {
        if (mCapture->Edges(line).GetKeeping() == EdgeStore::Keeping::CountOnly) continue;
        auto mark = std::make_unique<EdgeStore::Mark>();
        if (!mCapture->AttachReaderAt(line, *mark, 0)) {
            first->LetGoAll(*mCapture);
            return;
        }
        first->holds.emplace_back(line, std::move(mark));
    }
    // A period presented as beginning at the first sample is tested there, at the clock's
    // level on that sample.
    if (mPlan.enable_at_start && mCapture->InitialLevel(mPlan.enable_line) == mPlan.enable_active) {
        mPeriodBeganIdle = mCapture->InitialLevel(mPlan.clock_line) == mPlan.clock_idle;
    }
    mOpen = first;
    mReady.push_back(std::move(first));
    mBegun = true;
}

SegmentedDecode::~SegmentedDecode() {
    Close();
    for (const auto& segment : mMade) segment->LetGoAll(*mCapture);
}

std::shared_ptr<Segment> SegmentedDecode::MakeSegment(U64 first) {
    auto segment = std::make_shared<Segment>();
    segment->first_sample = first;
    segment->end_line = mPlan.enable_line;
    for (U32 line : mCapture->LinesWithTransitions()) {
        const EdgeStore& edges = mCapture->Edges(line);
        if (edges.GetKeeping() == EdgeStore::Keeping::CountOnly) continue;
        U64 before = 0;
        auto mark = std::make_unique<EdgeStore::Mark>();
        if (!edges.CountWrittenThrough(first, before) ||
            !mCapture->AttachReaderAt(line, *mark, before >> EdgeStore::kGroupBits)) {
            segment->LetGoAll(*mCapture);
            return nullptr;
        }
        segment->holds.emplace_back(line, std::move(mark));
        segment->starts.emplace_back(
            line, CursorStart{first, before, LevelAfter(mCapture->InitialLevel(line), before)});
    }
    return segment;
}

bool SegmentedDecode::ClockIdleAt(U64 sample) const {
    U64 before = 0;
    if (!mCapture->Edges(mPlan.clock_line).CountWrittenThrough(sample, before)) return false;
    return LevelAfter(mCapture->InitialLevel(mPlan.clock_line), before) == mPlan.clock_idle;
}

// The rules that keep a segment's frames and packets those of one analyzer are argued in
// host/README.md ("Why a split loses nothing").
void SegmentedDecode::BeforePublish(U64 count) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mClosed) return;
    }
    if (!mOpen) return;
    const EdgeStore& enable = mCapture->Edges(mPlan.enable_line);
    const U64 written = enable.Written();
    if (mScanned >= written) return;
    if (mScanned < enable.FirstKept()) {
        // Set after the decode passed these: what began before them is not known.
        mScanned = enable.FirstKept();
        mPeriodBeganIdle = false;
        if (mScanned >= written) return;
    }
    // What is published already may have been seen by the open segment's cursors: a split
    // is made only in what this publish declares read. (The watcher may be set while the
    // capture is being read.)
    const U64 published = mCapture->KnownSamples();
    const BitState initial = mCapture->InitialLevel(mPlan.enable_line);
    // The transitions looked at lie in the open segment, whose start the capture holds.
    EdgeStore::Reader reader(enable);
    reader.Seek(mScanned);
    U64 sample = reader.Read();
    for (U64 edge = mScanned; edge < written; ++edge) {
        const bool last = edge + 1 == written;
        // The next transition, or, after the last one, the first sample not read yet.
        const U64 next = last ? count : reader.Read();
        const U64 split = sample + 1;
        if (LevelAfter(initial, edge + 1) == mPlan.enable_active) {
            // A period begins: the decoder tests the clock's level here.
            mPeriodBeganIdle = ClockIdleAt(sample);
        } else {
            if (last && split >= next) {
                // Whether ENABLE stays inactive after it is not read yet.
                mScanned = edge;
                return;
            }
            if (split < next && split >= published && mPeriodBeganIdle &&
                split - mOpen->first_sample >= mPlan.min_samples) {
                if (auto segment = MakeSegment(split)) {
                    // Before anything past the split is published (see Segment.h).
                    mOpen->end.Set(split, edge + 1);
                    mMade.push_back(segment);
                    mOpen = std::move(segment);
                }
            }
        }
        sample = next;
    }
    mScanned = written;
}

void SegmentedDecode::AfterPublish() {
    if (mMade.empty()) return;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mClosed) {
            for (auto& segment : mMade) mReady.push_back(std::move(segment));
            mMade.clear();
        }
    }
    for (const auto& segment : mMade) segment->LetGoAll(*mCapture);
    mMade.clear();
    mChanged.notify_all();
}

std::unique_ptr<SegmentedDecode::Running> SegmentedDecode::StartSegment(
    const std::shared_ptr<Segment>& segment) const {
    auto running = std::make_unique<Running>();
    running->segment = segment;
    running->analyzer = mMake();
    if (!running->analyzer) throw WorkerFailure("the plug-in made no analyzer for a segment");
    running->session = std::make_unique<Session>(*running->analyzer);
    if (AnalyzerSettings* settings = running->session->Settings()) {
        settings->LoadSettingsString(mSettings.c_str());
    }
    running->session->SetEchoWarnings(false);
    running->session->SetCapture(mCapture);
    running->session->SetSegment(segment);
    if (mPlan.enable_at_start && segment->AtCaptureStart()) {
        running->session->PresentChangeAtStart(mPlan.enable_line, mPlan.enable_active);
    }
    ResultsMode mode;
    mode.streamed = true;
    mode.window_frames = kSegmentWindowFrames;
    mode.keep_markers = false;
    running->session->SetResultsMode(mode);
    running->session->Start();
    return running;
}

void SegmentedDecode::StartReady(std::deque<std::unique_ptr<Running>>& running) {
    std::unique_lock<std::mutex> lock(mMutex);
    while (running.size() < mPlan.workers && !mReady.empty()) {
        std::shared_ptr<Segment> segment = std::move(mReady.front());
        mReady.pop_front();
        lock.unlock();
        try {
            running.push_back(StartSegment(segment));
        } catch (...) {
            segment->LetGoAll(*mCapture);
            throw;
        }
        lock.lock();
    }
}

void SegmentedDecode::Drain(std::deque<std::unique_ptr<Running>>& running, Analyzer& primary,
                            AnalyzerResults& results) {
    Running& segment = *running.front();
    AnalyzerResults* from = segment.session->Results();
    if (from == nullptr) return;
    ResultsStore& store = ResultsAccess::Store(*from);
    for (;;) {
        // Once the worker has ended, everything it decoded is committed.
        const bool ended = !segment.session->Running();
        const U64 committed = store.FrameCount();
        for (; segment.next_frame < committed; ++segment.next_frame) {
            const Frame frame = store.ReadFrame(segment.next_frame);
            // A frame of the open packet has the id that packet will get.
            const U64 packet = store.ReadPacketOf(segment.next_frame);
            if (segment.next_frame > 0 && packet != segment.packet) {
                results.CommitPacketAndStartNewPacket();
            }
            segment.packet = packet;
            results.AddFrame(frame);
        }
        results.CommitResults();
        primary.ReportProgress(segment.session->Progress());
        if (ended) break;
        primary.CheckIfThreadShouldExit();
        // Segments split meanwhile begin while this one decodes (a deque keeps `segment`).
        StartReady(running);
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait_for(lock, kJoinPoll);
    }
    // A segment ends with its last packet closed.
    if (segment.next_frame > 0) {
        results.CommitPacketAndStartNewPacket();
        results.CommitResults();
    }
    store.EndReading();
}

void SegmentedDecode::Close() {
    std::deque<std::shared_ptr<Segment>> ready;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mClosed = true;
        ready.swap(mReady);
    }
    for (const auto& segment : ready) segment->LetGoAll(*mCapture);
}

void SegmentedDecode::Run(Analyzer& primary, AnalyzerResults& results) {
    std::deque<std::unique_ptr<Running>> running;
    // However Run ends, the segments still running are stopped and nothing is held more.
    struct Cleanup {
        SegmentedDecode& decode;
        std::deque<std::unique_ptr<Running>>& running;
        ~Cleanup() {
            for (const auto& r : running) r->session->RequestStop();
            for (auto& r : running) {
                r->session.reset();
                r->segment->LetGoAll(*decode.mCapture);
            }
            running.clear();
            decode.Close();
        }
    } cleanup{*this, running};

    for (;;) {
        primary.CheckIfThreadShouldExit();
        StartReady(running);
        if (running.empty()) {
            std::unique_lock<std::mutex> lock(mMutex);
            mChanged.wait_for(lock, kJoinPoll);
            continue;
        }
        // The first segment's frames are added while it decodes; the others wait their turn
        // within their window.
        Drain(running, primary, results);
        Running& done = *running.front();
        if (!done.session->Wait()) {
            const std::string why = done.session->WorkerError();
            if (why.empty()) throw WorkerExit{WorkerExit::Reason::Stopped};
            throw WorkerFailure(why);
        }
        ++mJoined;
        const bool reached_its_end = done.segment->end.reached.load(std::memory_order_acquire);
        if (reached_its_end && done.segment->end.packet_left_open.load(std::memory_order_acquire)) {
            throw WorkerFailure("a segment of the capture ended inside a packet");
        }
        done.session.reset();
        done.segment->LetGoAll(*mCapture);
        running.pop_front();
        // A segment that did not end at its end ended at the end of the capture.
        if (!reached_its_end) return;
    }
}

}  // namespace host
