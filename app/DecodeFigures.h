// The host's figures of a finished decode (report/BusStats.h), and the warnings they give
// on standard error:
//   quobe-spi: warning: bus.vcd: the capture begins inside an ENABLE period, which is not
//   decoded (16 sampling edges, up to 2 words); ENABLE stays active until 0.00000750 s
#pragma once

#include "report/BusStats.h"

namespace app {

class DecodedCapture;

// Every committed frame in order, then the end of the capture.
report::BusStats GatherBusStats(DecodedCapture& decoded);

// One warning line per kind of event.
void PrintBusWarnings(const report::BusStats& stats, DecodedCapture& decoded);

}  // namespace app
