// Host-private state behind an Analyzer: the attached capture, the worker thread and its
// stop flag, the cursors of the current run, and what the plug-in handed over.
//
// Threads: the owner is the thread that makes the analyzer, sets up its session and starts
// and waits for it (Session); the worker is the thread that Session::Start runs. Starting
// the worker orders everything the owner wrote before it, and joining it everything the
// worker wrote.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/model/Capture.h"
#include "host/model/ResultsMode.h"
#include "host/model/Segment.h"
#include "host/sdk/AnalyzerChannelData.h"
#include "host/sdk/WorkerThread.h"
#include "host/types/AnalyzerTypes.h"

class AnalyzerSettings;
class AnalyzerResults;

namespace host {

// A line that the worker's cursor presents as changing to `level` on the capture's first
// sample, when it is at that level there (AnalyzerChannelData::AddTransitionAtStart).
struct ChangeAtStart {
    U32 line = 0;
    BitState level = BIT_LOW;
};

struct AnalyzerState {
    // Written on the owner's thread while no worker runs: the settings by the plug-in's
    // constructor, the results by its CreateResults (which Start calls before the worker
    // starts), the rest by the session's set-up calls. The worker only reads them; any
    // thread may read the pointers while it runs (the objects have rules of their own).
    AnalyzerSettings* settings = nullptr;
    AnalyzerResults* results = nullptr;
    std::shared_ptr<const Capture> capture;
    U32 simulation_sample_rate = 10'000'000;
    ResultsMode results_mode;
    // The part of the capture that the analyzer decodes, when it decodes one segment of it.
    std::shared_ptr<Segment> segment;
    std::optional<ChangeAtStart> change_at_start;

    // Started and waited for on the owner's thread (Start, Wait, KillThread), through its
    // one owner.
    WorkerThread worker;
    // Set by any thread (RequestStop, KillThread), cleared by Start before the worker
    // starts; read by the worker, its cursors and its results.
    std::atomic<bool> stop{false};
    // Set by Start before the worker starts (running, and reached_end cleared) and by the
    // worker as it ends (reached_end: at the end of data); read on any thread.
    std::atomic<bool> running{false};
    std::atomic<bool> reached_end{false};
    // Written by the worker (ReportProgress), reset by Start; read on any thread.
    std::atomic<U64> progress{0};
    // Why the worker ended other than at the end of data: written by the worker, cleared by
    // Start, read on any thread (WorkerError), always under error_mutex.
    mutable std::mutex error_mutex;
    std::string error;

    // Cursors of the current run, one per line asked for: cleared by Start before the
    // worker starts, then made, read and let go by the worker only.
    std::vector<std::pair<U32, std::unique_ptr<AnalyzerChannelData>>> cursors;
};

}  // namespace host
