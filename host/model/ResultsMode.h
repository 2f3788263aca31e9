// How the host reads an analyzer's results (ResultsStore.h): kept whole for readers that go
// anywhere (a display, an export after decoding), or streamed to one reader that follows the
// worker and behind which the store is released; with the markers kept or not; and watched
// by an observer or not.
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
