// Generates endless counting SPI transactions on the configured lines when the host asks
// for simulation data: ENABLE active, three words, ENABLE inactive, a fourth word, a rest.
// All timing is counted in half periods of the clock generator.
#pragma once

#include "host/sdk/SimulationChannelDescriptor.h"
#include "host/types/AnalyzerTypes.h"

class QuobeSPIAnalyzerSettings;

class SpiTrafficSimulator {
  public:
    SpiTrafficSimulator();
    ~SpiTrafficSimulator();

    // Sets up the clock and the lines; called once.
    void Configure(U32 simulation_sample_rate, const QuobeSPIAnalyzerSettings* settings);
    // Generates traffic until the requested sample is covered; stores the array of lines
    // where `channels` points and returns their number.
    U32 FillToSample(U64 target_sample, U32 sample_rate, SimulationChannelDescriptor** channels);

  private:
    void EmitTransaction();
    void EmitWordLeadingEdge(U64 mosi_value, U64 miso_value);
    void EmitWordTrailingEdge(U64 mosi_value, U64 miso_value);
    // Brings the data lines low where the word's last bit period ends, then rests.
    void EndWord();
    // Moves every line forward by `half_periods` of the clock.
    void Advance(double half_periods);

    const QuobeSPIAnalyzerSettings* settings = nullptr;
    U32 simulation_sample_rate = 0;
    U64 next_value = 0;
    ClockGenerator clock_generator;
    SimulationChannelDescriptorGroup descriptors;
    SimulationChannelDescriptor* miso_descriptor = nullptr;
    SimulationChannelDescriptor* mosi_descriptor = nullptr;
    SimulationChannelDescriptor* clock_descriptor = nullptr;
    SimulationChannelDescriptor* enable_descriptor = nullptr;
};
