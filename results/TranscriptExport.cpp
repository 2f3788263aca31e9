// The register transcript export: the capture read as a host processor's conversation with
// the NFC/RFID reader chip, one line per chip command or register access.
//
// In: data frames whose MOSI word is a command byte (bit 7 set) or a register address byte
// (bit 7 clear; bit 6 read, bit 5 continuous) followed by the access's data bytes, MOSI for a
// write and MISO for a read; every packet starts a new access. Out: lines that each begin
// with a line feed: the packet tag ("[0004]" on a packet's first line, "[    ]" on later
// lines, "[????]" for a frame in no packet), the time of the access's first frame, its bytes
// in hex, blanks to the 60th character, "> " and the description, whose register texts start
// at its 61st character. A single read of the IRQ status register at 1 MHz (the line ends in
// one more blank after "[End Of TX]"):
//
// clang-format off
//   [0000] 0.000100           4C 80                            > ReadRegister();                                             IRQStatus=[End Of TX]
// clang-format on
//
// When a data line is not in use the comma-separated form (CsvExport.cpp) is written instead.
//
// WriteExportFile chooses the form; the transcript's frame steps are results::Transcript's.
// The frame count is read again at each turn of the loop, so that a host that streams the
// results while they are decoded can let it grow; a host that exports after decoding gives
// the same count every time, and the same file.
#include "host/sdk/AnalyzerHelpers.h"
#include "plugin/QuobeSPIAnalyzer.h"
#include "results/QuobeSPIAnalyzerResults.h"
#include "results/Transcript.h"
#include "settings/QuobeSPIAnalyzerSettings.h"

void QuobeSPIAnalyzerResults::WriteExportFile(const char* file_name, DisplayBase display_base,
                                              U32 /*export_option_id*/) {
    if (settings->mosi_channel == UndefinedChannel() ||
        settings->miso_channel == UndefinedChannel()) {
        WriteCsvExportFile(file_name, display_base);
        return;
    }

    void* file = AnalyzerHelpers::StartFile(file_name, false);
    const U64 trigger_sample = analyzer->GetTriggerSample();
    const U32 sample_rate = analyzer->GetSampleRate();
    U64 frame_count = GetNumFrames();

    results::Transcript transcript(*this, file, trigger_sample, sample_rate);
    for (U64 frame_index = 0; frame_index < frame_count;
         ++frame_index, frame_count = GetNumFrames()) {
        if (transcript.FrameStep(frame_index, frame_count)) {
            AnalyzerHelpers::EndFile(file);
            return;
        }
    }
    transcript.Finish();

    UpdateExportProgressAndCheckForCancel(frame_count, frame_count);
    AnalyzerHelpers::EndFile(file);
}
