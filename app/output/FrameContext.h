// What the frame lines of decode's output (Output.h, FrameTable.h) need besides the
// results: the capture's timing, the lines the settings use and the width of their words.
#pragma once

#include "host/types/AnalyzerTypes.h"

namespace app {

struct FrameContext {
    U32 sample_rate = 0;
    U64 trigger_sample = 0;
    bool mosi_used = false;
    bool miso_used = false;
    U32 bits_per_word = 8;
};

}  // namespace app
