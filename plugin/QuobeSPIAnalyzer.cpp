// The analyzer object: its construction and destruction, the results object it gives the
// host, the entry of the simulation and its answers to the host's fixed questions. RunWorker
// and the decoder's steps, also members of the analyzer, are the decoder's (decoder/).
#include "plugin/QuobeSPIAnalyzer.h"

const char* const kQuobeSPIAnalyzerName = "Quobe's SPI Analyzer (1)";

QuobeSPIAnalyzer::QuobeSPIAnalyzer()
    : Analyzer2(),
      settings(std::make_unique<QuobeSPIAnalyzerSettings>()),
      results(),
      simulation_initialized(false),
      simulator(),
      mosi_data(nullptr),
      miso_data(nullptr),
      clock_data(nullptr),
      enable_data(nullptr),
      edge_samples() {
    SetAnalyzerSettings(settings.get());
}

QuobeSPIAnalyzer::~QuobeSPIAnalyzer() {
    // The worker must be stopped before anything it uses is released.
    KillThread();
    edge_samples.clear();
    edge_samples.shrink_to_fit();
    // The members go in reverse order of declaration: the simulator, then the results
    // object, then the settings record.
}

void QuobeSPIAnalyzer::CreateResults() {
    // The new object exists before the old one goes.
    auto fresh = std::make_unique<QuobeSPIAnalyzerResults>(this, settings.get());
    if (results != fresh) results = std::move(fresh);
    SetAnalyzerResults(results.get());

    const Channel undefined = UndefinedChannel();
    if (settings->mosi_channel != undefined) {
        results->AddChannelBubblesWillAppearOn(settings->mosi_channel);
    }
    if (settings->miso_channel != undefined) {
        results->AddChannelBubblesWillAppearOn(settings->miso_channel);
    }
}

// The simulator takes its rate and lines from the settings of the first request only;
// later requests continue the same stream.
U32 QuobeSPIAnalyzer::FillSimulationData(U64 target_sample, U32 sample_rate,
                                         SimulationChannelDescriptor** channels) {
    if (!simulation_initialized) {
        simulator.Configure(GetSimulationSampleRate(), settings.get());
        simulation_initialized = true;
    }
    return simulator.FillToSample(target_sample, sample_rate, channels);
}

U32 QuobeSPIAnalyzer::MinimumSampleRate() {
    return 10000;
}

const char* QuobeSPIAnalyzer::GetAnalyzerName() const {
    return kQuobeSPIAnalyzerName;
}

bool QuobeSPIAnalyzer::WantsRerun() {
    return false;
}
