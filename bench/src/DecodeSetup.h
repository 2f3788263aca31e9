// The plug-in set up for the generator's traffic: MOSI, MISO, CLK and CS at the lines the
// generator gives them, mode 0, 8-bit words, MSB first, chip select active low; and that
// traffic decoded once, for the benchmarks that read its results.
#pragma once

#include <memory>

#include "BenchCaptures.h"
#include "host/run/Session.h"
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

struct DecodedTraffic {
    std::shared_ptr<host::Capture> capture;
    QuobeSPIAnalyzer analyzer;
    std::unique_ptr<host::Session> session;
};

// `samples` samples of the traffic decoded once per form (with or without MISO) and kept for
// the process.
inline DecodedTraffic& Decoded(U64 samples, bool with_miso) {
    static std::unique_ptr<DecodedTraffic> decoded[2];
    std::unique_ptr<DecodedTraffic>& d = decoded[with_miso ? 1 : 0];
    if (!d) {
        d = std::make_unique<DecodedTraffic>();
        d->capture = SpiCapture(samples);
        UseTrafficLines(d->analyzer, with_miso);
        d->session = std::make_unique<host::Session>(d->analyzer);
        d->session->SetCapture(d->capture);
        d->session->Run();
    }
    return *d;
}

}  // namespace bench
