// Host-private state behind an Analyzer: the attached capture, the worker thread and its
// stop flag, the cursors of the current run, and what the plug-in handed over.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/model/Capture.h"
#include "host/model/ResultsMode.h"
#include "host/model/Segment.h"
#include "host/sdk/AnalyzerChannelData.h"
#include "host/types/AnalyzerTypes.h"

class AnalyzerSettings;
class AnalyzerResults;

namespace host {

struct AnalyzerState {
    AnalyzerSettings* settings = nullptr;
    AnalyzerResults* results = nullptr;
    std::shared_ptr<const Capture> capture;
    U32 simulation_sample_rate = 10'000'000;
    ResultsMode results_mode;
    // The part of the capture that the analyzer decodes, when it decodes one segment of it.
    std::shared_ptr<Segment> segment;

    std::thread worker;
    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};
    std::atomic<bool> reached_end{false};
    std::atomic<U64> progress{0};
    mutable std::mutex error_mutex;
    std::string error;

    // Cursors of the current run, one per line asked for.
    std::vector<std::pair<U32, std::unique_ptr<AnalyzerChannelData>>> cursors;
};

}  // namespace host
