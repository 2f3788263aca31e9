/*
 * Links the plug-in's calls to the AnalyzerState that the host's Session fills in before a run.
 * The worker asks here for its line cursors, which then read the capture on their own, and reports
 * progress that the host reads from another thread. A worker is ended by throwing WorkerExit
 * through the plug-in's code, up to the host's worker body.
 */
#include "host/sdk/Analyzer.h"

#include "host/sdk/AnalyzerState.h"
#include "host/sdk/WorkerExit.h"

using host::WorkerExit;

Analyzer::Analyzer() : mState(std::make_unique<host::AnalyzerState>()) {}

Analyzer::~Analyzer() {
    KillThread();
}

void Analyzer::SetAnalyzerSettings(AnalyzerSettings* settings) {
    mState->settings = settings;
}

void Analyzer::SetAnalyzerResults(AnalyzerResults* results) {
    mState->results = results;
}

namespace {

constexpr const char* kLineNotHeld =
    "the capture no longer holds the start of a line the analyzer reads";

// The exit carries only a reason, so the text is stored first; Stopped makes Wait() return false
// and leaves that text in place.
[[noreturn]] void EndWorkerWithError(host::AnalyzerState& s, const char* error) {
    {
        std::lock_guard<std::mutex> lock(s.error_mutex);
        s.error = error;
    }
    throw WorkerExit{WorkerExit::Reason::Stopped};
}

}  // namespace

AnalyzerChannelData* Analyzer::GetAnalyzerChannelData(Channel& channel) {
    host::AnalyzerState& s = *mState;
    // With 8 lines, index 7 passes and index 8 ends the worker.
    if (!s.capture || channel.mDeviceId != CAPTURE_DEVICE_ID ||
        channel.mChannelIndex >= s.capture->LineCount()) {
        EndWorkerWithError(s, "a line the analyzer reads is not in the capture");
    }
    const U32 line = channel.mChannelIndex;
    if (s.capture->Kept(line) != host::LineKeeping::Transitions) {
        EndWorkerWithError(s, "a line the analyzer reads was not kept when the capture was read");
    }
    // A second request for a line gets the same cursor where it now stands, not one moved back to
    // the start.
    for (auto& [index, cursor] : s.cursors) {
        if (index == line) return cursor.get();
    }
    // A null start means the capture's first sample; a null end lets the line run to the end of
    // the capture.
    const host::CursorStart* start = nullptr;
    host::SegmentEnd* end = nullptr;
    if (s.segment) {
        if (!s.segment->AtCaptureStart()) {
            start = s.segment->StartOf(line);
            if (start == nullptr) EndWorkerWithError(s, kLineNotHeld);
        }
        if (line == s.segment->end_line) end = &s.segment->end;
    }
    auto cursor = std::make_unique<AnalyzerChannelData>(*s.capture, line, &s.stop, start, end);
    if (!cursor->Readable()) EndWorkerWithError(s, kLineNotHeld);
    // Only a cursor that begins at the capture's first sample is presented so.
    if (s.change_at_start && s.change_at_start->line == line && start == nullptr &&
        cursor->GetBitState() == s.change_at_start->level) {
        cursor->AddTransitionAtStart();
    }
    // The cursor's own mark keeps the line from where the segment begins.
    if (s.segment) s.segment->LetGo(*s.capture, line);
    s.cursors.emplace_back(line, std::move(cursor));
    return s.cursors.back().second.get();
}

void Analyzer::ReportProgress(U64 sample_number) {
    mState->progress.store(sample_number, std::memory_order_relaxed);
}

void Analyzer::CheckIfThreadShouldExit() {
    if (mState->stop.load(std::memory_order_acquire)) {
        throw WorkerExit{WorkerExit::Reason::Stopped};
    }
}

U32 Analyzer::GetSimulationSampleRate() {
    return mState->simulation_sample_rate;
}

U32 Analyzer::GetSampleRate() {
    return mState->capture ? mState->capture->SampleRate() : 0;
}

U64 Analyzer::GetTriggerSample() {
    return mState->capture ? mState->capture->TriggerSample() : 0;
}

// The stop flag is set before the wake-up, so that a cursor woken while waiting for samples finds
// it and throws; without the wake-up, Join could wait on a sleeping worker.
void Analyzer::KillThread() {
    host::AnalyzerState& s = *mState;
    s.stop.store(true, std::memory_order_release);
    if (s.capture) s.capture->WakeReaders();
    s.worker.Join();
}

Analyzer2::Analyzer2() = default;

Analyzer2::~Analyzer2() = default;
