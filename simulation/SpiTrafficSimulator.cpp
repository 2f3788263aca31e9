/*
 * Produces simulated SPI traffic by toggling line descriptors and moving them all forward in step
 * with one clock generator. Configure must run first: it creates the descriptors and leaves those
 * of unassigned lines null. FillToSample then emits whole transactions until the clock's
 * descriptor reaches the target. Each transaction sends its words through one of two bit loops,
 * chosen by clock phase, and the descriptors and the next value carry the stream on between calls.
 */
#include "simulation/SpiTrafficSimulator.h"

#include "host/sdk/AnalyzerHelpers.h"
#include "host/sdk/DataBuilder.h"
#include "settings/QuobeSPIAnalyzerSettings.h"

SpiTrafficSimulator::SpiTrafficSimulator() = default;

// The members go in reverse order of declaration: the descriptors, then the clock.
SpiTrafficSimulator::~SpiTrafficSimulator() = default;

// The record is kept by pointer, not copied, so it must outlive the simulation. Width, bit order
// and clock phase are read from it as words are emitted, while channels and idle levels are fixed
// here.
void SpiTrafficSimulator::Configure(U32 sample_rate, const QuobeSPIAnalyzerSettings* record) {
    settings = record;
    simulation_sample_rate = sample_rate;

    // A tenth of the sample rate: five samples per half period.
    const U32 frequency = simulation_sample_rate / 10;
    clock_generator.Init(static_cast<double>(frequency), simulation_sample_rate);

    // Lines start inactive; the group's order is the order of the array the host gets.
    const Channel undefined = UndefinedChannel();
    Channel channel = settings->miso_channel;
    if (channel != undefined) {
        miso_descriptor = descriptors.Add(channel, simulation_sample_rate, BIT_LOW);
    }
    channel = settings->mosi_channel;
    if (channel != undefined) {
        mosi_descriptor = descriptors.Add(channel, simulation_sample_rate, BIT_LOW);
    }
    channel = settings->clock_channel;
    // The clock is added whatever its channel, because FillToSample reads the time from this
    // descriptor and the bit loops use it without a null test.
    clock_descriptor =
        descriptors.Add(channel, simulation_sample_rate, settings->clock_inactive_level);
    channel = settings->enable_channel;
    if (channel != undefined) {
        const BitState inactive = settings->enable_active_level == BIT_LOW ? BIT_HIGH : BIT_LOW;
        enable_descriptor = descriptors.Add(channel, simulation_sample_rate, inactive);
    }

    Advance(10.0);
    next_value = 0;
}

U32 SpiTrafficSimulator::FillToSample(U64 target_sample, U32 sample_rate,
                                      SimulationChannelDescriptor** channels) {
    const U64 adjusted_target = AnalyzerHelpers::AdjustSimulationTargetSample(
        target_sample, sample_rate, simulation_sample_rate);

    // With 8-bit words a round takes 2 + 4 * (8 + 2) + 10 = 52 half periods, about 260 samples at
    // five each, so the target is usually overshot.
    while (clock_descriptor->GetCurrentSampleNumber() < adjusted_target) {
        const U64 before = clock_descriptor->GetCurrentSampleNumber();
        EmitTransaction();
        Advance(10.0);
        // Below 10 Hz the clock has no frequency and time stands still; stop rather than
        // loop for ever.
        if (clock_descriptor->GetCurrentSampleNumber() == before) break;
    }

    *channels = descriptors.GetArray();
    return descriptors.GetCount();
}

void SpiTrafficSimulator::EmitTransaction() {
    // Transition flips the line whatever its active level; two flips per transaction leave it
    // inactive for the next one.
    if (enable_descriptor != nullptr) enable_descriptor->Transition();
    Advance(2.0);

    const auto emit_word = settings->data_valid_edge == LEADING_EDGE
                               ? &SpiTrafficSimulator::EmitWordLeadingEdge
                               : &SpiTrafficSimulator::EmitWordTrailingEdge;
    // MISO carries MOSI's value plus one: the first transaction, fourth word included, sends 0, 1,
    // 2, 3 on MOSI and 1, 2, 3, 4 on MISO.
    for (int word = 0; word < 3; ++word) {
        (this->*emit_word)(next_value, next_value + 1);
        ++next_value;
    }
    // The fourth word is clocked out with ENABLE already inactive.
    if (enable_descriptor != nullptr) enable_descriptor->Transition();
    (this->*emit_word)(next_value, next_value + 1);
    ++next_value;
}

void SpiTrafficSimulator::EmitWordLeadingEdge(U64 mosi_value, U64 miso_value) {
    const ShiftOrder shift_order = settings->shift_order;
    const U32 bits_per_transfer = settings->bits_per_transfer;
    BitExtractor mosi_bits(mosi_value, shift_order, bits_per_transfer);
    BitExtractor miso_bits(miso_value, shift_order, bits_per_transfer);

    // Data is set before the first clock edge, so it is stable there; the second edge returns the
    // clock to its idle level.
    for (U32 bit = 0; bit < bits_per_transfer; ++bit) {
        if (mosi_descriptor != nullptr) mosi_descriptor->TransitionIfNeeded(mosi_bits.GetNextBit());
        if (miso_descriptor != nullptr) miso_descriptor->TransitionIfNeeded(miso_bits.GetNextBit());
        Advance(0.5);
        clock_descriptor->Transition();
        Advance(0.5);
        clock_descriptor->Transition();
    }
    EndWord();
}

void SpiTrafficSimulator::EmitWordTrailingEdge(U64 mosi_value, U64 miso_value) {
    const ShiftOrder shift_order = settings->shift_order;
    const U32 bits_per_transfer = settings->bits_per_transfer;
    BitExtractor mosi_bits(mosi_value, shift_order, bits_per_transfer);
    BitExtractor miso_bits(miso_value, shift_order, bits_per_transfer);

    for (U32 bit = 0; bit < bits_per_transfer; ++bit) {
        // Data changes together with the first edge and is stable at the second, where a
        // trailing-edge reader takes it.
        clock_descriptor->Transition();
        if (mosi_descriptor != nullptr) mosi_descriptor->TransitionIfNeeded(mosi_bits.GetNextBit());
        if (miso_descriptor != nullptr) miso_descriptor->TransitionIfNeeded(miso_bits.GetNextBit());
        Advance(0.5);
        clock_descriptor->Transition();
        Advance(0.5);
    }
    EndWord();
}

void SpiTrafficSimulator::EndWord() {
    if (mosi_descriptor != nullptr) mosi_descriptor->TransitionIfNeeded(BIT_LOW);
    if (miso_descriptor != nullptr) miso_descriptor->TransitionIfNeeded(BIT_LOW);
    Advance(2.0);
}

void SpiTrafficSimulator::Advance(double half_periods) {
    descriptors.AdvanceAll(clock_generator.AdvanceByHalfPeriod(half_periods));
}
