/*
 * Keeps simulated lines as an initial level plus the samples where the level flips, and turns
 * clock periods or seconds into whole sample steps. A step from the generator moves no line by
 * itself: lines move through Advance or AdvanceAll, and a later Transition lands on the new
 * sample. Init must come first, since with both rates at zero each step is 0.
 */
#include <cmath>
#include <limits>

#include "host/sdk/SimulationChannelDescriptor.h"

SimulationChannelDescriptor::SimulationChannelDescriptor(Channel channel, U32 sample_rate,
                                                         BitState initial)
    : mChannel(channel), mSampleRate(sample_rate), mInitial(initial), mLevel(initial) {}

void SimulationChannelDescriptor::Transition() {
    mLevel = Invert(mLevel);
    if (mSample == 0) {
        // A change before anything was drawn is a different starting level.
        mInitial = mLevel;
    } else if (!mTransitions.empty() && mTransitions.back() == mSample) {
        // Dropping the entry keeps the samples strictly ascending; a third change here would add
        // it again.
        mTransitions.pop_back();
    } else {
        mTransitions.push_back(mSample);
    }
}

void SimulationChannelDescriptor::TransitionIfNeeded(BitState bit) {
    if (mLevel != bit) Transition();
}

void SimulationChannelDescriptor::Advance(U32 num_samples_to_advance) {
    mSample += num_samples_to_advance;
}

SimulationChannelDescriptorGroup::SimulationChannelDescriptorGroup() {
    mDescriptors.reserve(kCapacity);
}

SimulationChannelDescriptor* SimulationChannelDescriptorGroup::Add(Channel& channel,
                                                                   U32 sample_rate,
                                                                   BitState intial_bit_state) {
    // Growing past the reserved capacity would move the array and leave earlier pointers dangling.
    if (mDescriptors.size() >= kCapacity) return nullptr;
    mDescriptors.emplace_back(channel, sample_rate, intial_bit_state);
    return &mDescriptors.back();
}

void SimulationChannelDescriptorGroup::AdvanceAll(U32 num_samples_to_advance) {
    for (auto& d : mDescriptors) d.Advance(num_samples_to_advance);
}

SimulationChannelDescriptor* SimulationChannelDescriptorGroup::GetArray() {
    return mDescriptors.empty() ? nullptr : mDescriptors.data();
}

void ClockGenerator::Init(double target_frequency, U32 sample_rate_hz) {
    mSampleRate = sample_rate_hz;
    // 1 MHz at 8 MHz gives 4.0.
    mSamplesPerHalfPeriod =
        target_frequency > 0.0 ? sample_rate_hz / (2.0 * target_frequency) : 0.0;
    mHalfPeriods = 0.0;
    mSeconds = 0.0;
    mEmitted = 0;
}

U32 ClockGenerator::AdvanceByHalfPeriod(double multiple) {
    mHalfPeriods += multiple;
    // At 2.5 samples per half period, positions 2.5, 5 and 7.5 round to 3, 5 and 8: steps 3, 2, 3.
    return AdvanceTo(mHalfPeriods * mSamplesPerHalfPeriod + mSeconds * mSampleRate);
}

U32 ClockGenerator::AdvanceByTimeS(double time_s) {
    mSeconds += time_s;
    return AdvanceTo(mHalfPeriods * mSamplesPerHalfPeriod + mSeconds * mSampleRate);
}

U32 ClockGenerator::AdvanceTo(double position) {
    // The position is recomputed from the totals each time, so rounding never accumulates.
    if (!(position > 0.0)) return 0;
    const double rounded = std::round(position);
    // Casting a double beyond U64's range is undefined, so the limit sits just below 2^64.
    const U64 target =
        rounded >= 1.8e19 ? std::numeric_limits<U64>::max() : static_cast<U64>(rounded);
    if (target <= mEmitted) return 0;
    const U64 step = target - mEmitted;
    const U64 capped =
        step > std::numeric_limits<U32>::max() ? std::numeric_limits<U32>::max() : step;
    // Counts only what is returned, so the next call hands out the rest.
    mEmitted += capped;
    return static_cast<U32>(capped);
}
