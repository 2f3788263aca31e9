// The host's own way into the store behind an analyzer's results, for the engine that reads
// a segment's results as their one streamed reader (host/run/SegmentedDecode.h). Not part
// of what the plug-in sees: AnalyzerResults offers the store to this class alone.
#pragma once

#include "host/model/ResultsStore.h"
#include "host/sdk/AnalyzerResults.h"

namespace host {

class ResultsAccess {
  public:
    static ResultsStore& Store(AnalyzerResults& results) { return *results.mStore; }
};

}  // namespace host
