/*
 * Builds the CSV header and one row per call. A row is put together from the frame, its packet and
 * the time relative to the trigger, with the fields appended in the order that the header names
 * them, so both have to change together.
 */
#include "app/output/FrameTable.h"

#include "host/sdk/AnalyzerHelpers.h"
#include "host/sdk/AnalyzerResults.h"
#include "host/types/FrameFlags.h"

namespace app {

namespace {

std::string WordField(bool used, U64 word, U32 bits, DisplayBase base) {
    if (!used) return "";
    char text[128];
    AnalyzerHelpers::GetNumberString(word, base, bits, text, sizeof text);
    // In a character base the word itself may be a comma or a quote, so the text needs quoting.
    return CsvField(text);
}

}  // namespace

std::string FrameErrorText(U8 flags) {
    // Compares the whole byte; any other combination falls through to the single-bit test.
    if (flags == kClockIdleErrorFlags) return kClockIdleErrorName;
    if ((flags & kFrameErrorFlag) != 0) return "error";
    return "";
}

std::string FrameTableHeader() {
    return "Time [s],Start,End,Packet ID,MOSI,MISO,Error\n";
}

std::string FrameTableRow(AnalyzerResults& results, U64 frame_index, const FrameContext& context,
                          DisplayBase base) {
    const Frame frame = results.GetFrame(frame_index);
    const U64 packet = results.GetPacketContainingFrameSequential(frame_index);
    const bool has_data = (frame.flags & kFrameNoDataFlag) == 0;
    char time[128];
    AnalyzerHelpers::GetTimeString(frame.start_sample, context.trigger_sample, context.sample_rate,
                                   time, sizeof time);
    std::string row = time;
    row += ',' + std::to_string(frame.start_sample);
    row += ',' + std::to_string(frame.end_sample);
    // The marker for no packet would otherwise be printed as a number.
    row += ',' + (packet == INVALID_RESULT_INDEX ? std::string() : std::to_string(packet));
    row += ',' + WordField(has_data && context.mosi_used, frame.data1, context.bits_per_word, base);
    row += ',' + WordField(has_data && context.miso_used, frame.data2, context.bits_per_word, base);
    row += ',' + CsvField(FrameErrorText(frame.flags));
    return row;
}

std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        // A quote inside is doubled: a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace app
