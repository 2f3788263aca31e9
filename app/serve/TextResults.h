// The results object on which `serve` has the plug-in make the texts of any frame: a second
// analyzer of the plug-in, given the decoding analyzer's settings, whose results no worker
// fills and whose frames come from a source of the host's (ServeIndex's spool). The
// decode's own results are streamed: their one reader is the export, and they release the
// frames it has passed.
#pragma once

#include <string>

#include "app/decode/PluginLoader.h"
#include "host/run/Session.h"

class AnalyzerResults;

namespace app::serve {

class TextResults {
  public:
    // `settings`: the decoding analyzer's settings string. Throws an AppError when the
    // plug-in makes no results.
    TextResults(AnalyzerHandle analyzer, const std::string& settings);
    TextResults(const TextResults&) = delete;
    TextResults& operator=(const TextResults&) = delete;

    AnalyzerResults* Results() const { return mSession.Results(); }

  private:
    // The analyzer before its session, which goes first.
    AnalyzerHandle mAnalyzer;
    host::Session mSession;
};

}  // namespace app::serve
