// What the analyzer's settings say about the bus, as the host reads them from the settings
// dialog: which capture lines carry CLOCK and ENABLE, their levels, the sampling edge, the
// word width and which data lines are in use.
#pragma once

#include <optional>

#include "host/types/AnalyzerTypes.h"

namespace report {

struct BusSetup {
    U32 clock = 0;
    std::optional<U32> enable;
    BitState clock_idle = BIT_LOW;
    BitState enable_active = BIT_LOW;
    // Data are sampled on the clock's trailing edge (back to idle) instead of its leading one.
    bool trailing_edge = false;
    U32 bits = 8;
    bool mosi_used = false;
    bool miso_used = false;
    // ENABLE is shown to the analyzer as becoming active at the first sample when it is
    // active there (--enable-at-start): the period under way there is decoded as any other.
    bool enable_at_start = false;
};

}  // namespace report
