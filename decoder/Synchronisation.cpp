// Synchronisation to the ENABLE line: each ENABLE-active period is one packet, and a period
// may only be decoded when the clock rests at its idle level where the period begins.

#include "host/types/FrameFlags.h"
#include "plugin/QuobeSPIAnalyzer.h"

void QuobeSPIAnalyzer::SyncToEnable() {
    results->CommitPacketAndStartNewPacket();
    results->CommitResults();

    if (enable_data != nullptr) {
        // Leave the active period in progress (a capture may begin inside one, and a
        // transfer that just ended stands at its start), then go to the next one's start.
        if (enable_data->GetBitState() == settings->enable_active_level) {
            enable_data->AdvanceToNextEdge();
        }
        enable_data->AdvanceToNextEdge();
        current_sample = enable_data->GetSampleNumber();
        clock_data->AdvanceToAbsPosition(current_sample);
    } else {
        current_sample = clock_data->GetSampleNumber();
    }

    while (!CheckClockIdle()) {
    }
}

bool QuobeSPIAnalyzer::CheckClockIdle() {
    if (clock_data->GetBitState() == settings->clock_inactive_level) return true;

    results->AddMarker(current_sample, ErrorSquare, settings->clock_channel);

    if (enable_data == nullptr) {
        // Nothing frames the traffic: start from the clock's next edge and trust it.
        clock_data->AdvanceToNextEdge();
        current_sample = clock_data->GetSampleNumber();
        return true;
    }

    Frame frame;
    frame.start_sample = current_sample;
    enable_data->AdvanceToNextEdge();
    current_sample = enable_data->GetSampleNumber();
    frame.end_sample = current_sample;
    frame.flags = kClockIdleErrorFlags;
    results->AddFrame(frame);
    results->CommitResults();
    ReportProgress(frame.end_sample);

    enable_data->AdvanceToNextEdge();
    current_sample = enable_data->GetSampleNumber();
    clock_data->AdvanceToAbsPosition(current_sample);
    return false;
}
