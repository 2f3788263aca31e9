// How the host reads an analyzer's results (ResultsStore.h): kept or streamed, with the
// markers kept or not, and watched by an observer or not.
// Kept versus streamed, and what a reader may assume of each: host/sdk/AnalyzerResults.h.
#pragma once

#include "host/types/AnalyzerTypes.h"

namespace host {

class ResultsObserver;

struct ResultsMode {
    bool streamed = false;
    // Streamed: the most frames the worker commits ahead of the reader before it waits.
    U64 window_frames = U64{1} << 16;
    bool keep_markers = true;
    ResultsObserver* observer = nullptr;  // not owned
};

}  // namespace host
