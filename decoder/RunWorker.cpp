// The SPI transfer decoder: the worker's main loop and the set-up of a run.
//
// In:  the CLOCK line, and MOSI, MISO and ENABLE where they are in use, walked from edge
//      to edge with the host's cursors.
// Out: one frame per word (data1 the MOSI word, data2 the MISO word, each 0 for a line not
//      in use; flags 0), one packet per ENABLE-active period, and on the CLOCK line a marker
//      at every sampling edge (4 rising, 5 falling). A period that begins with the clock
//      away from its idle level gets marker 3 at its start and one error frame over the
//      whole period (flags 0x81), and is skipped.
//
// Example: CPOL 0, CPHA 0, 2-bit words, MSB first, ENABLE active low, MOSI only.
//
//   sample  90  100 110 120 130 140 150 160 170 180 190
//   ENABLE  ----\___________________________________/---
//   CLOCK   ________/---\___/---\___/---\___/---\_______
//   MOSI    --------------\_____________________________
//
//   markers 4 at 110, 130, 150, 170
//   frame 0: 110..140 data1 0x2    frame 1: 150..180 data1 0x0
//   packet 0: frames 0 and 1, closed when ENABLE rises at 190.
//
// The steps live in three files: this one (RunWorker, SetupDecoder), Synchronisation.cpp
// (SyncToEnable, CheckClockIdle) and DecodeWord.cpp (DecodeWord and what it samples with).

#include "plugin/QuobeSPIAnalyzer.h"

namespace {

// Marker at a sampling edge, by clock polarity (row) and clock phase (column): the leading
// edge of an idle-low clock rises, its trailing edge falls, and the other way round.
constexpr MarkerType kEdgeMarkerTypes[2][2] = {
    {UpArrow, DownArrow},  // idle low: sampled on the rising or the falling edge
    {DownArrow, UpArrow},  // idle high: sampled on the falling or the rising edge
};

}  // namespace

void QuobeSPIAnalyzer::RunWorker() {
    SetupDecoder();
    SyncToEnable();
    // The host ends the worker from inside its operations: at the end of the data, or
    // when it asks the worker to stop.
    for (;;) {
        DecodeWord();
        CheckIfThreadShouldExit();
    }
}

void QuobeSPIAnalyzer::SetupDecoder() {
    const bool idle_high = settings->clock_inactive_level == BIT_HIGH;
    const bool trailing = settings->data_valid_edge == TRAILING_EDGE;
    edge_marker_type = kEdgeMarkerTypes[idle_high][trailing];

    const Channel undefined = UndefinedChannel();
    mosi_data = settings->mosi_channel != undefined ? GetAnalyzerChannelData(settings->mosi_channel)
                                                    : nullptr;
    miso_data = settings->miso_channel != undefined ? GetAnalyzerChannelData(settings->miso_channel)
                                                    : nullptr;
    clock_data = GetAnalyzerChannelData(settings->clock_channel);
    enable_data = settings->enable_channel != undefined
                      ? GetAnalyzerChannelData(settings->enable_channel)
                      : nullptr;
}
