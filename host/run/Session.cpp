#include "host/run/Session.h"

#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "host/run/SegmentedDecode.h"
#include "host/sdk/Analyzer.h"
#include "host/sdk/AnalyzerResults.h"
#include "host/sdk/AnalyzerState.h"
#include "host/sdk/HostDiagnostics.h"
#include "host/sdk/WorkerExit.h"

namespace host {

namespace {

// Keeps why the worker failed. Where there is no memory left for the words, a text short
// enough for the string's own room says so.
void SetError(AnalyzerState& s, const char* what, const char* detail = "") noexcept {
    std::lock_guard<std::mutex> lock(s.error_mutex);
    try {
        s.error = std::string(what) + detail;
    } catch (const std::bad_alloc&) {
        s.error.assign("out of memory");
    }
}

// The worker thread's whole life: the body, then the end of its results. Nothing escapes
// it: a failure, running out of memory included, ends the worker early with its reason.
void RunWorkerBody(AnalyzerState& s, const std::function<void()>& body, bool echo) noexcept {
    bool end_of_data = false;
    try {
        const DiagnosticsScope scope(echo);
        try {
            body();
            end_of_data = true;  // a worker that returns has nothing more to do
        } catch (const WorkerExit& exit) {
            end_of_data = exit.reason == WorkerExit::Reason::EndOfData;
        } catch (const WorkerFailure& e) {
            SetError(s, e.what());
        } catch (const std::bad_alloc&) {
            SetError(s, "out of memory while decoding");
        } catch (const std::exception& e) {
            SetError(s, "the analyzer failed: ", e.what());
        } catch (...) {
            SetError(s, "the analyzer failed");
        }
        for (auto& [line, cursor] : s.cursors) cursor->Detach();
        if (end_of_data && s.results != nullptr) {
            const U64 closed = s.results->CloseOpenPacket();
            // A decoder that comes to a segment's end holds no open packet with frames in
            // it (host/README.md, "Why a split loses nothing"); if it did, the join could
            // not give one analyzer's packets, and says so.
            if (s.segment && closed != INVALID_RESULT_INDEX &&
                s.segment->end.reached.load(std::memory_order_acquire)) {
                s.segment->end.packet_left_open.store(true, std::memory_order_release);
            }
        }
    } catch (...) {
        // Closing the open packet took memory that was not there.
        end_of_data = false;
        SetError(s, "out of memory while decoding");
    }
    s.reached_end.store(end_of_data);
    s.running.store(false);
    if (s.results != nullptr) {
        try {
            s.results->EndOfResults(end_of_data &&
                                    (s.capture == nullptr || s.capture->FailureMessage().empty()));
        } catch (...) {
            // The readers still learn that the results have ended.
            s.results->EndOfResults(false);
        }
    }
}

}  // namespace

Session::Session(Analyzer& analyzer)
    : mAnalyzer(analyzer), mAnalyzer2(dynamic_cast<Analyzer2*>(&analyzer)) {
    if (mAnalyzer2 == nullptr)
        throw std::invalid_argument("the analyzer does not derive from Analyzer2");
}

Session::~Session() {
    Stop();
}

AnalyzerSettings* Session::Settings() const {
    return mAnalyzer.mState->settings;
}

AnalyzerResults* Session::Results() const {
    return mAnalyzer.mState->results;
}

void Session::SetCapture(std::shared_ptr<const Capture> capture) {
    Stop();
    mAnalyzer.mState->capture = std::move(capture);
}

void Session::SetSimulationSampleRate(U32 rate) {
    mAnalyzer.mState->simulation_sample_rate = rate;
}

void Session::SetResultsMode(const ResultsMode& mode) {
    mAnalyzer.mState->results_mode = mode;
}

void Session::SetSegment(std::shared_ptr<Segment> segment) {
    mAnalyzer.mState->segment = std::move(segment);
}

void Session::PresentChangeAtStart(U32 line, BitState level) {
    mAnalyzer.mState->change_at_start = ChangeAtStart{line, level};
}

void Session::Start() {
    Start([this] { mAnalyzer.RunWorker(); });
}

void Session::Start(const std::function<void()>& body) {
    Stop();
    AnalyzerState& s = *mAnalyzer.mState;
    mAnalyzer2->CreateResults();
    if (s.results != nullptr) s.results->SetResultsMode(s.results_mode, &s.stop);
    s.cursors.clear();
    s.stop.store(false, std::memory_order_release);
    s.reached_end.store(false);
    s.progress.store(0);
    {
        std::lock_guard<std::mutex> lock(s.error_mutex);
        s.error.clear();
    }
    s.running.store(true);
    try {
        s.worker.Start([&s, body, echo = mEchoWarnings] { RunWorkerBody(s, body, echo); });
    } catch (const std::system_error& e) {
        s.running.store(false);
        throw WorkerFailure(std::string("cannot start the decoding thread: ") + e.code().message());
    }
}

void Session::MakeResults() {
    Stop();
    AnalyzerState& s = *mAnalyzer.mState;
    mAnalyzer2->CreateResults();
    if (s.results != nullptr) s.results->SetResultsMode(ResultsMode{}, &s.stop);
}

void Session::StartInSegments(const SegmentWork& work) {
    const std::shared_ptr<const Capture> capture = mAnalyzer.mState->capture;
    auto segmented =
        capture ? std::make_shared<SegmentedDecode>(capture, work.plan, work.make, work.settings)
                : nullptr;
    if (!segmented || !segmented->Begun()) {
        Start();
        return;
    }
    capture->SetPublishWatcher(segmented);
    Start([this, capture, segmented] {
        // The capture's writer splits no more once the decode is over, however it ends.
        struct Unwatch {
            const Capture& capture;
            ~Unwatch() { capture.SetPublishWatcher(nullptr); }
        } unwatch{*capture};
        AnalyzerResults* results = Results();
        if (results == nullptr) throw WorkerFailure("the analyzer handed the host no results");
        segmented->Run(mAnalyzer, *results);
    });
}

bool Session::Wait() {
    AnalyzerState& s = *mAnalyzer.mState;
    s.worker.Join();
    return s.reached_end.load();
}

void Session::Stop() {
    mAnalyzer.KillThread();
}

void Session::RequestStop() {
    AnalyzerState& s = *mAnalyzer.mState;
    s.stop.store(true, std::memory_order_release);
    if (s.capture) s.capture->WakeReaders();
}

bool Session::Running() const {
    return mAnalyzer.mState->running.load();
}

U64 Session::Progress() const {
    return mAnalyzer.mState->progress.load(std::memory_order_relaxed);
}

std::string Session::WorkerError() const {
    AnalyzerState& s = *mAnalyzer.mState;
    std::lock_guard<std::mutex> lock(s.error_mutex);
    return s.error;
}

bool Session::Run() {
    Start();
    return Wait();
}

}  // namespace host
