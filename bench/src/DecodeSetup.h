// The plug-in set up for the generator's traffic: MOSI, MISO, CLK and CS at the lines the
// generator gives them, mode 0, 8-bit words, MSB first, chip select active low.
#pragma once

#include "BenchCaptures.h"
#include "plugin/QuobeSPIAnalyzer.h"

namespace bench {

// `with_miso` false leaves MISO out (the export is then the comma-separated form).
inline void UseTrafficLines(QuobeSPIAnalyzer& analyzer, bool with_miso) {
    QuobeSPIAnalyzerSettings& s = *analyzer.settings;
    s.mosi_channel = Channel(CAPTURE_DEVICE_ID, kMosiLine);
    s.miso_channel = with_miso ? Channel(CAPTURE_DEVICE_ID, kMisoLine) : UndefinedChannel();
    s.clock_channel = Channel(CAPTURE_DEVICE_ID, kClockLine);
    s.enable_channel = Channel(CAPTURE_DEVICE_ID, kSelectLine);
}

}  // namespace bench
