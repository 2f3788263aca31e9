/*
 * Puts a decoded analyzer's results through checks and text building. ExerciseResults first has
 * CheckFrames walk the frames in order, then builds the texts for frames, packets and one
 * transaction, and exports last. A broken check ends the process through Fail.
 */
#include "fuzz/DecodeChecks.h"

#include "fuzz/FuzzSupport.h"
#include "host/sdk/HostDiagnostics.h"
#include "plugin/QuobeSPIAnalyzer.h"

namespace fuzz {

namespace {

constexpr DisplayBase kBases[] = {Binary, Decimal, Hexadecimal, ASCII, AsciiHex};

void CheckFrames(AnalyzerResults& results, U64 sample_count) {
    const U64 frames = results.GetNumFrames();
    U64 previous_end = 0;
    for (U64 i = 0; i < frames; ++i) {
        const Frame frame = results.GetFrame(i);
        if (frame.start_sample > frame.end_sample) Fail("a frame ends before it starts");
        if (frame.end_sample >= sample_count) Fail("a frame ends beyond the capture");
        // Neighbouring frames may share a sample: a start equal to the previous end passes.
        if (i > 0 && frame.start_sample < previous_end) Fail("frames overlap or go backwards");
        previous_end = frame.end_sample;
        const U64 packet = results.GetPacketContainingFrameSequential(i);
        // A frame may belong to no packet, which the invalid index reports; any other index must
        // name an existing packet.
        if (packet != INVALID_RESULT_INDEX && packet >= results.GetNumPackets()) {
            Fail("a frame in a packet that does not exist");
        }
    }
}

}  // namespace

DisplayBase BaseOf(U64 choice) {
    // The remainder makes any number usable: 7 gives index 2, Hexadecimal.
    return kBases[choice % std::size(kBases)];
}

void ExerciseResults(QuobeSPIAnalyzer& analyzer, U64 sample_count, DisplayBase base) {
    QuobeSPIAnalyzerResults& results = *analyzer.results;
    CheckFrames(results, sample_count);

    const QuobeSPIAnalyzerSettings& settings = *analyzer.settings;
    const Channel lines[] = {settings.mosi_channel, settings.miso_channel, settings.clock_channel,
                             settings.enable_channel};
    const U64 frames = results.GetNumFrames();
    for (U64 i = 0; i < frames; ++i) {
        // The texts are not compared with anything; building them is the exercise.
        results.BuildFrameTabularText(i, base);
        for (const Channel& line : lines) results.BuildBubbleText(i, line, base);
    }
    const U64 packets = results.GetNumPackets();
    for (U64 p = 0; p < packets; ++p) results.BuildPacketTabularText(p, base);
    results.BuildTransactionTabularText(0, base);

    // Opened just before the export, whose file errors are read from it afterwards.
    host::DiagnosticsScope scope(false);
    results.WriteExportFile("/dev/null", base, 0);
    if (!scope.FileErrors().empty()) Fail("export: " + scope.FileErrors().front());
}

}  // namespace fuzz
