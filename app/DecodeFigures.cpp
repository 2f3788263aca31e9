#include "app/DecodeFigures.h"

#include <string>

#include "app/Console.h"
#include "app/DecodedCapture.h"
#include "host/AnalyzerResults.h"
#include "host/Capture.h"
#include "report/WarningLines.h"

namespace app {

report::BusStats GatherBusStats(DecodedCapture& decoded) {
    report::BusStats stats(decoded.Capture(), decoded.Driver().Bus());
    AnalyzerResults& results = decoded.Results();
    const U64 frames = results.GetNumFrames();
    for (U64 i = 0; i < frames; ++i) stats.AddFrame(results.GetFrame(i));
    stats.EndOfCapture();
    return stats;
}

void PrintBusWarnings(const report::BusStats& stats, DecodedCapture& decoded) {
    const host::Capture& capture = decoded.Capture();
    const std::string file = decoded.Input().ShownName();
    for (const std::string& line :
         report::WarningLines(stats, capture.TriggerSample(), capture.SampleRate())) {
        PrintWarning(file + ": " + line);
    }
}

}  // namespace app
