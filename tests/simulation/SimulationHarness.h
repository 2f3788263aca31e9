// Runs the real simulator through the analyzer's FillSimulationData on the real host layer,
// and offers the expected-timeline arithmetic that the tests compare against: a time in
// half periods of the simulated clock lands on round(time * samples per half period),
// halves away from zero, counted from the start of the simulated lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/model/Capture.h"
#include "host/run/Session.h"
#include "host/sdk/SimulationChannelDescriptor.h"
#include "host/types/AnalyzerTypes.h"
#include "plugin/QuobeSPIAnalyzer.h"
#include "tests/support/BusOptions.h"
#include "tests/support/CaseName.h"

namespace simulation_test {

// The settings give the four SPI lines the support library's capture line indexes.
using test_support::CaseName;
using test_support::kClockLine;
using test_support::kEnableLine;
using test_support::kMisoLine;
using test_support::kMosiLine;

inline constexpr U32 kStandardRate = 10'000'000;

// The bus, and the sample rate the host gives the simulation.
struct Options : test_support::BusOptions {
    U32 simulation_rate = kStandardRate;
};

// One analyzer with a host session that gives it its simulation sample rate.
class Simulation {
  public:
    explicit Simulation(const Options& options);

    // FillSimulationData(target, simulation rate) as the host asks for it.
    U32 Fill(U64 target_sample);
    // The same with the sample rate that the host passes along with the target.
    U32 Fill(U64 target_sample, U32 sample_rate);

    // The line of the array whose channel is the capture line `line`; null when absent.
    const SimulationChannelDescriptor* Line(U32 line) const;
    // Transitions of the line, empty when absent.
    std::vector<U64> Transitions(U32 line) const;
    U64 ClockSample() const;

    // The simulated lines as a capture, one line per SPI line at its capture index (lines
    // not simulated are flat), ending where the lines stand now.
    std::shared_ptr<host::Capture> ToCapture() const;

    QuobeSPIAnalyzer& Analyzer() { return mAnalyzer; }
    host::Session& Session() { return mSession; }
    // The lines of the last Fill, as the analyzer handed them out.
    SimulationChannelDescriptor* Array() const { return mArray; }
    U32 Count() const { return mCount; }

  private:
    QuobeSPIAnalyzer mAnalyzer;
    host::Session mSession;
    Options mOptions;
    SimulationChannelDescriptor* mArray = nullptr;
    U32 mCount = 0;
};

// Samples per half period of the simulated clock at `rate`: the clock runs at rate / 10.
double SamplesPerHalfPeriod(U32 rate);
// Sample of a time given in half periods since the start of the simulated lines.
U64 SampleAt(double half_periods, U32 rate = kStandardRate);
std::vector<U64> SamplesAt(const std::vector<double>& half_periods, U32 rate = kStandardRate);

// Times of the clock edges of words beginning at `word_starts`, `bits` pulses each: with
// data valid on the leading edge the pulse of bit i spans start+i+0.5 to start+i+1, with
// data valid on the trailing edge start+i to start+i+0.5.
std::vector<double> ClockEdgeTimes(const std::vector<double>& word_starts, U32 bits,
                                   DataValidEdge edge);

// The transitions of `transitions` below `limit`.
std::vector<U64> Below(const std::vector<U64>& transitions, U64 limit);

// Level of a simulated line at `sample`.
BitState LevelAt(const SimulationChannelDescriptor& line, U64 sample);

// Words read back from a data line at the clock's sampling edges (leading edges with data
// valid on the leading edge, trailing edges otherwise), `bits` edges to a word.
std::vector<U64> SampleWords(const SimulationChannelDescriptor& data,
                             const SimulationChannelDescriptor& clock, DataValidEdge edge, U32 bits,
                             ShiftOrder order);

}  // namespace simulation_test
