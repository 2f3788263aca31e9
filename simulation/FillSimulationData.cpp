#include "plugin/QuobeSPIAnalyzer.h"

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
