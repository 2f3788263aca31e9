// Simulated lines. A descriptor is one line that a simulation writes forward in time: a
// current sample, a current level and the transitions so far, in the same line model as a
// capture, so a simulation can be decoded and written out like any capture.
#pragma once

#include <vector>

#include "host/types/AnalyzerTypes.h"

class SimulationChannelDescriptor {
  public:
    SimulationChannelDescriptor(Channel channel, U32 sample_rate, BitState initial);

    // Changes the level at the current sample.
    void Transition();
    // Brings the line to `bit` at the current sample; nothing when it is there already.
    void TransitionIfNeeded(BitState bit);
    // Moves the current sample forward at the present level.
    void Advance(U32 num_samples_to_advance);

    U64 GetCurrentSampleNumber() const { return mSample; }
    BitState GetCurrentBitState() const { return mLevel; }

    // --- host side ---
    Channel GetChannel() const { return mChannel; }
    U32 GetSampleRate() const { return mSampleRate; }
    BitState GetInitialBitState() const { return mInitial; }
    // Ascending samples of the transitions. Two changes on one sample cancel each other.
    const std::vector<U64>& GetTransitions() const { return mTransitions; }

  private:
    Channel mChannel;
    U32 mSampleRate;
    BitState mInitial;
    BitState mLevel;
    U64 mSample = 0;
    std::vector<U64> mTransitions;
};

// The simulated lines of one analyzer, held contiguously so that the host can take them as
// one array. The group has a fixed capacity so that the pointers Add returns stay valid.
class SimulationChannelDescriptorGroup {
  public:
    static constexpr U32 kCapacity = 32;

    SimulationChannelDescriptorGroup();
    SimulationChannelDescriptorGroup(const SimulationChannelDescriptorGroup&) = delete;
    SimulationChannelDescriptorGroup& operator=(const SimulationChannelDescriptorGroup&) = delete;

    // A new line; null when the group is full.
    SimulationChannelDescriptor* Add(Channel& channel, U32 sample_rate, BitState intial_bit_state);
    // Moves every line forward by the same number of samples.
    void AdvanceAll(U32 num_samples_to_advance);
    SimulationChannelDescriptor* GetArray();
    U32 GetCount() const { return static_cast<U32>(mDescriptors.size()); }

  private:
    std::vector<SimulationChannelDescriptor> mDescriptors;
};

// Paces a simulation in half periods of a clock. Fractions of samples are carried forward:
// the position after n half periods in all is always round(n * samples per half period),
// so a long simulation does not drift.
class ClockGenerator {
  public:
    ClockGenerator() = default;
    void Init(double target_frequency, U32 sample_rate_hz);
    // Samples to advance for `multiple` half periods.
    U32 AdvanceByHalfPeriod(double multiple = 1.0);
    // Samples to advance for `time_s` seconds.
    U32 AdvanceByTimeS(double time_s);

  private:
    U32 AdvanceTo(double position);

    double mSamplesPerHalfPeriod = 0.0;
    U32 mSampleRate = 0;
    double mHalfPeriods = 0.0;  // half periods advanced in all (exact for 0.5 steps)
    double mSeconds = 0.0;      // time advanced through AdvanceByTimeS
    U64 mEmitted = 0;           // samples handed out so far
};
