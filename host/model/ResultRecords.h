// The records that the results store hands back to the host: a marker of a line and the
// frame range of a packet. The SDK's results offer them as AnalyzerResults::Marker and
// AnalyzerResults::Packet.
#pragma once

#include "host/types/AnalyzerTypes.h"

namespace host {

struct Marker {
    U64 sample;
    MarkerType type;
};

struct Packet {
    U64 first_frame;
    U64 last_frame;
};

}  // namespace host
