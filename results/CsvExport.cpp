// The comma-separated export, used when one of the data lines is not in use.
//
// In: the data frames (error frames are left out), each with its packet and its MOSI and
// MISO words. Out: a header, then one line per data frame, times from the host and words in
// the display base; the packet number is always decimal and empty for a frame in no packet.
// With only MOSI in use (hexadecimal, 8 bits, 1 MHz):
//
//   Time [s],Packet ID,MOSI,MISO
//   0.000100,0,0x4C,
//
// The frame count is read again at each turn of the loop (see TranscriptExport.cpp).
#include <string>

#include "host/types/FrameFlags.h"
#include "plugin/QuobeSPIAnalyzer.h"
#include "results/ExportFile.h"
#include "results/QuobeSPIAnalyzerResults.h"
#include "results/TextBuffer.h"
#include "settings/QuobeSPIAnalyzerSettings.h"

void QuobeSPIAnalyzerResults::WriteCsvExportFile(const char* file_name, DisplayBase display_base) {
    void* file = AnalyzerHelpers::StartFile(file_name, false);
    const U64 trigger_sample = analyzer->GetTriggerSample();
    const U32 sample_rate = analyzer->GetSampleRate();

    // The header reaches the file together with the first frame's line, so an export
    // without data frames leaves the file empty.
    std::string line = "Time [s],Packet ID,MOSI,MISO\n";

    const bool mosi_used = settings->mosi_channel != UndefinedChannel();
    const bool miso_used = settings->miso_channel != UndefinedChannel();
    U64 frame_count = GetNumFrames();

    results::TextBuffer time_text{};
    results::TextBuffer mosi_text{};
    results::TextBuffer miso_text{};

    for (U64 frame_index = 0; frame_index < frame_count;
         ++frame_index, frame_count = GetNumFrames()) {
        const Frame frame = GetFrame(frame_index);
        if ((frame.flags & kFrameNoDataFlag) != 0) continue;

        results::FormatTime(frame.start_sample, trigger_sample, sample_rate, time_text);
        mosi_text.fill('\0');
        if (mosi_used) {
            results::FormatNumber(frame.data1, display_base, settings->bits_per_transfer,
                                  mosi_text);
        }
        miso_text.fill('\0');
        if (miso_used) {
            results::FormatNumber(frame.data2, display_base, settings->bits_per_transfer,
                                  miso_text);
        }
        const U64 packet_id = GetPacketContainingFrameSequential(frame_index);

        line += time_text.data();
        if (packet_id == INVALID_RESULT_INDEX) {
            line += ",,";
        } else {
            line += ',';
            line += std::to_string(packet_id);
            line += ',';
        }
        line += mosi_text.data();
        line += ',';
        line += miso_text.data();
        line += '\n';

        results::AppendText(file, line);
        line.clear();

        if (UpdateExportProgressAndCheckForCancel(frame_index, frame_count)) {
            AnalyzerHelpers::EndFile(file);
            return;
        }
    }

    UpdateExportProgressAndCheckForCancel(frame_count, frame_count);
    AnalyzerHelpers::EndFile(file);
}
