// Base of an analyzer: what the host drives and what the plug-in's analyzer calls. The
// host runs RunWorker on a worker thread of its own and ends it from inside the host
// operations that the worker calls (end of data, or a stop request).
#pragma once

#include <memory>

#include "host/types/AnalyzerTypes.h"

class AnalyzerSettings;
class AnalyzerResults;
class AnalyzerChannelData;
class SimulationChannelDescriptor;

namespace host {
class Session;
struct AnalyzerState;
}  // namespace host

class Analyzer {
  public:
    Analyzer();
    virtual ~Analyzer();
    Analyzer(const Analyzer&) = delete;
    Analyzer& operator=(const Analyzer&) = delete;

    // Slot 1: the worker's body; never returns by itself.
    virtual void RunWorker() = 0;
    // Slot 2: simulated lines up to `newest_sample_requested`; the number of lines, with
    // the array of lines stored where `simulation_channels` points.
    virtual U32 FillSimulationData(U64 newest_sample_requested, U32 sample_rate,
                                   SimulationChannelDescriptor** simulation_channels) = 0;
    // Slot 3: lowest sample rate the analyzer accepts, in Hz.
    virtual U32 MinimumSampleRate() = 0;
    // Slot 4: display name.
    virtual const char* GetAnalyzerName() const = 0;
    // Slot 5: whether the analyzer wants to run again over the same capture.
    virtual bool WantsRerun() = 0;

    // --- called by the plug-in ---
    void SetAnalyzerSettings(AnalyzerSettings* settings);
    void SetAnalyzerResults(AnalyzerResults* results);
    // Cursor over a captured line, owned by the host; fresh for every run of the worker.
    AnalyzerChannelData* GetAnalyzerChannelData(Channel& channel);
    void ReportProgress(U64 sample_number);
    // Ends the worker once the host has asked it to stop.
    void CheckIfThreadShouldExit();
    U32 GetSimulationSampleRate();
    U32 GetSampleRate();
    U64 GetTriggerSample();
    // Stops the worker and waits for it; nothing happens when none runs.
    void KillThread();

  private:
    friend class host::Session;
    std::unique_ptr<host::AnalyzerState> mState;
};

class Analyzer2 : public Analyzer {
  public:
    Analyzer2();
    ~Analyzer2() override;

    // Slot 6: makes the results object and hands it to the host.
    virtual void CreateResults() = 0;
};
