/*
 * Drives the analyzer's simulation through a host session and works out separately where its edges
 * should fall. Fill stores the array and count that Line searches, and Transitions, ClockSample
 * and ToCapture all go through Line, so they show the state after the last Fill. Expected times
 * stay in half periods until SampleAt rounds them to samples. SampleWords goes the other way, from
 * simulated edges back to word values.
 */
#include "SimulationHarness.h"

#include <algorithm>
#include <cmath>

#include "host/model/CaptureBuilder.h"

namespace simulation_test {

// The settings and the rate are in place before any Fill, since the first request is the one that
// configures the simulation.
Simulation::Simulation(const Options& options)
    : mAnalyzer(), mSession(mAnalyzer), mOptions(options) {
    test_support::ApplyBusOptions(mOptions, *mAnalyzer.settings);
    mSession.SetSimulationSampleRate(mOptions.simulation_rate);
}

U32 Simulation::Fill(U64 target_sample) {
    return Fill(target_sample, mOptions.simulation_rate);
}

U32 Simulation::Fill(U64 target_sample, U32 sample_rate) {
    mCount = mAnalyzer.FillSimulationData(target_sample, sample_rate, &mArray);
    return mCount;
}

// Matches by channel rather than by array position. Before the first Fill the count is 0, so every
// line is reported absent.
const SimulationChannelDescriptor* Simulation::Line(U32 line) const {
    const Channel wanted(CAPTURE_DEVICE_ID, line);
    for (U32 i = 0; i < mCount; ++i) {
        if (mArray[i].GetChannel() == wanted) return &mArray[i];
    }
    return nullptr;
}

std::vector<U64> Simulation::Transitions(U32 line) const {
    const SimulationChannelDescriptor* descriptor = Line(line);
    return descriptor == nullptr ? std::vector<U64>{} : descriptor->GetTransitions();
}

// Needs an earlier Fill, because Line returns null until then.
U64 Simulation::ClockSample() const {
    return Line(kClockLine)->GetCurrentSampleNumber();
}

std::shared_ptr<host::Capture> Simulation::ToCapture() const {
    std::vector<host::LineSpec> lines;
    for (U32 line = 0; line < 4; ++line) {
        const SimulationChannelDescriptor* descriptor = Line(line);
        if (descriptor == nullptr) {
            // An absent line still takes its slot, so the lines after it keep their capture
            // indexes.
            lines.push_back({test_support::kBusLineNames[line], BIT_LOW, {}});
        } else {
            lines.push_back({test_support::kBusLineNames[line], descriptor->GetInitialBitState(),
                             descriptor->GetTransitions()});
        }
    }
    return host::MakeCapture(mOptions.simulation_rate, ClockSample(), lines);
}

// The inner division is on integers and drops the remainder: 10,019 Hz gives a clock of 1001 Hz
// and 10,019 / 2002, about 5.0045 samples. The rate must be at least 10, or the divisor is zero.
double SamplesPerHalfPeriod(U32 rate) {
    return static_cast<double>(rate) / (2.0 * static_cast<double>(rate / 10));
}

U64 SampleAt(double half_periods, U32 rate) {
    return static_cast<U64>(std::llround(half_periods * SamplesPerHalfPeriod(rate)));
}

std::vector<U64> SamplesAt(const std::vector<double>& half_periods, U32 rate) {
    std::vector<U64> samples;
    for (double t : half_periods) samples.push_back(SampleAt(t, rate));
    return samples;
}

// Gives two times per bit, leading edge first. A word at 12 with data valid on the leading edge
// starts 12.5, 13, 13.5, 14.
std::vector<double> ClockEdgeTimes(const std::vector<double>& word_starts, U32 bits,
                                   DataValidEdge edge) {
    const double leading_offset = edge == LEADING_EDGE ? 0.5 : 0.0;
    std::vector<double> times;
    for (double start : word_starts) {
        for (U32 i = 0; i < bits; ++i) {
            times.push_back(start + i + leading_offset);
            times.push_back(start + i + leading_offset + 0.5);
        }
    }
    return times;
}

std::vector<U64> Below(const std::vector<U64>& transitions, U64 limit) {
    std::vector<U64> kept;
    for (U64 t : transitions) {
        if (t < limit) kept.push_back(t);
    }
    return kept;
}

BitState LevelAt(const SimulationChannelDescriptor& line, U64 sample) {
    const auto& transitions = line.GetTransitions();
    // Counts the transitions at or before `sample`, so a line already has its new level on the
    // sample where it changes. For a line starting high with transitions 50 and 210, sample 49 is
    // high, 50 low and 210 high again.
    const auto changes =
        std::upper_bound(transitions.begin(), transitions.end(), sample) - transitions.begin();
    return changes % 2 == 0 ? line.GetInitialBitState() : Invert(line.GetInitialBitState());
}

std::vector<U64> SampleWords(const SimulationChannelDescriptor& data,
                             const SimulationChannelDescriptor& clock, DataValidEdge edge, U32 bits,
                             ShiftOrder order) {
    // The clock starts idle, so its even transitions are leading edges, odd ones trailing.
    const auto& clock_edges = clock.GetTransitions();
    const size_t first = edge == LEADING_EDGE ? 0 : 1;
    std::vector<U64> words;
    U64 word = 0;
    U32 bit = 0;
    for (size_t i = first; i < clock_edges.size(); i += 2) {
        const U64 level = LevelAt(data, clock_edges[i]) == BIT_HIGH ? 1 : 0;
        // Most significant first, the first of 8 bits goes to position 7 and the last to 0.
        const U32 position = order == MSB_FIRST ? bits - 1 - bit : bit;
        word |= level << position;
        // A word is stored only once all its bits are in; edges left over at the end give no word.
        if (++bit == bits) {
            words.push_back(word);
            word = 0;
            bit = 0;
        }
    }
    return words;
}

}  // namespace simulation_test
