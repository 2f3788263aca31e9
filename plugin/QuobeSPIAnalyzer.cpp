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

U32 QuobeSPIAnalyzer::MinimumSampleRate() {
    return 10000;
}

const char* QuobeSPIAnalyzer::GetAnalyzerName() const {
    return kQuobeSPIAnalyzerName;
}

bool QuobeSPIAnalyzer::WantsRerun() {
    return false;
}
