// One SPI word: clock edge by clock edge, the data lines sampled at each sampling edge,
// with ENABLE asked before every edge whether the transfer ends first.

#include <algorithm>
#include <vector>

#include "host/types/WordWidth.h"
#include "plugin/QuobeSPIAnalyzer.h"

namespace {

// True when ENABLE is in use and changes level before the clock's next edge: the transfer
// ends first. Neither cursor moves.
bool EnableEndsBeforeNextClockEdge(AnalyzerChannelData* enable_data,
                                   AnalyzerChannelData* clock_data) {
    if (enable_data == nullptr) return false;
    return enable_data->WouldAdvancingToAbsPositionCauseTransition(
        clock_data->GetSampleOfNextEdge());
}

// Hands a completed word to the host: its sampling-edge markers in order, then its frame.
void AddWord(AnalyzerResults& results, const std::vector<U64>& edge_samples,
             MarkerType edge_marker_type, const Channel& clock_channel, const Frame& frame) {
    for (U64 sample : edge_samples) results.AddMarker(sample, edge_marker_type, clock_channel);
    results.AddFrame(frame);
    results.CommitResults();
}

}  // namespace

void QuobeSPIAnalyzer::DecodeWord() {
    // A width outside 1 to 64 comes only from a settings string this plug-in did not write;
    // the nearest valid width keeps every word taking at least one clock edge and every bit
    // inside the 64-bit word.
    const U32 bits = std::clamp(settings->bits_per_transfer, kMinBitsPerWord, kMaxBitsPerWord);
    U64 mosi_word = 0;
    U64 miso_word = 0;
    DataBuilder mosi_builder;
    DataBuilder miso_builder;
    mosi_builder.Reset(&mosi_word, settings->shift_order, bits);
    miso_builder.Reset(&miso_word, settings->shift_order, bits);
    U64 first_edge_sample = 0;
    bool close_packet = false;
    edge_samples.clear();

    ReportProgress(clock_data->GetSampleNumber());

    for (U32 i = 0; i < bits; ++i) {
        // A transfer that ends inside the word drops the bits taken so far.
        if (EnableEndsBeforeNextClockEdge(enable_data, clock_data)) {
            SyncToEnable();
            return;
        }
        clock_data->AdvanceToNextEdge();  // leading edge of bit i
        if (i == 0) first_edge_sample = clock_data->GetSampleNumber();
        const bool trailing = settings->data_valid_edge == TRAILING_EDGE;
        if (!trailing) {
            SampleDataLines(mosi_builder, miso_builder);
            edge_samples.push_back(current_sample);
        }
        if (i == bits - 1 && !trailing) {
            // The word is complete; its trailing edge is taken only inside the transfer.
            if (EnableEndsBeforeNextClockEdge(enable_data, clock_data)) {
                close_packet = true;
            } else {
                clock_data->AdvanceToNextEdge();
            }
            break;
        }
        if (EnableEndsBeforeNextClockEdge(enable_data, clock_data)) {
            SyncToEnable();
            return;
        }
        clock_data->AdvanceToNextEdge();  // trailing edge of bit i
        if (trailing) {
            SampleDataLines(mosi_builder, miso_builder);
            edge_samples.push_back(current_sample);
        }
    }

    Frame frame;
    frame.start_sample = first_edge_sample;
    frame.end_sample = clock_data->GetSampleNumber();
    frame.data1 = mosi_word;
    frame.data2 = miso_word;
    frame.flags = 0;
    AddWord(*results, edge_samples, edge_marker_type, settings->clock_channel, frame);

    if (close_packet) SyncToEnable();
}

void QuobeSPIAnalyzer::SampleDataLines(DataBuilder& mosi_builder, DataBuilder& miso_builder) {
    current_sample = clock_data->GetSampleNumber();
    if (mosi_data != nullptr) {
        mosi_data->AdvanceToAbsPosition(current_sample);
        mosi_builder.AddBit(mosi_data->GetBitState());
    }
    if (miso_data != nullptr) {
        miso_data->AdvanceToAbsPosition(current_sample);
        miso_builder.AddBit(miso_data->GetBitState());
    }
}
