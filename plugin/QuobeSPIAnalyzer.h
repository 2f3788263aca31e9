// The analyzer object that the host drives: owns the settings record, the results object
// and the simulator, and holds the state of the SPI decoder.
#pragma once

#include <memory>
#include <vector>

#include "host/sdk/Analyzer.h"
#include "host/sdk/AnalyzerChannelData.h"
#include "host/sdk/DataBuilder.h"
#include "host/types/AnalyzerTypes.h"
#include "results/QuobeSPIAnalyzerResults.h"
#include "settings/QuobeSPIAnalyzerSettings.h"
#include "simulation/SpiTrafficSimulator.h"

class QuobeSPIAnalyzer : public Analyzer2 {
  public:
    QuobeSPIAnalyzer();
    ~QuobeSPIAnalyzer() override;

    void RunWorker() override;
    U32 FillSimulationData(U64 target_sample, U32 sample_rate,
                           SimulationChannelDescriptor** channels) override;
    U32 MinimumSampleRate() override;
    const char* GetAnalyzerName() const override;
    bool WantsRerun() override;
    void CreateResults() override;

    std::unique_ptr<QuobeSPIAnalyzerSettings> settings;
    std::unique_ptr<QuobeSPIAnalyzerResults> results;
    bool simulation_initialized;
    SpiTrafficSimulator simulator;

    AnalyzerChannelData* mosi_data;
    AnalyzerChannelData* miso_data;
    AnalyzerChannelData* clock_data;
    AnalyzerChannelData* enable_data;
    U64 current_sample;
    MarkerType edge_marker_type;
    std::vector<U64> edge_samples;

  private:
    void SetupDecoder();
    void SyncToEnable();
    bool CheckClockIdle();
    void DecodeWord();
    void SampleDataLines(DataBuilder& mosi_builder, DataBuilder& miso_builder);
};

// The display name, shared by the export and the analyzer.
extern const char* const kQuobeSPIAnalyzerName;
