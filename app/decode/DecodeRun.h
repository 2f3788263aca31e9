// Running the session's worker over a capture that is being read: to its end, for a command
// that uses the results afterwards (view), or while the results are written on a thread of
// their own as they come (decode), so that the output follows the capture and what was
// written is released behind the writer.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/run/SegmentedDecode.h"

class AnalyzerResults;

namespace host {
class ResultsObserver;
class Session;
}  // namespace host

namespace app {

class CaptureInput;
class ProgressLine;

// What a command adds to a decode: an observer of everything the worker commits (on the
// worker's thread), and a call made on the calling thread every millisecond or so while
// the worker runs.
struct DecodeHooks {
    host::ResultsObserver* observer = nullptr;
    std::function<void()> poll;
    // Whether a capture file may be decoded in segments at once (DecodedCapture): for an
    // output that writes faster than one worker decodes.
    bool segments = true;
    // Whether kept results keep the markers too (serve keeps its own).
    bool keep_markers = true;
};

// Runs the session's worker to the end of the capture while the capture is read, showing
// progress. Throws Interrupted when the user stops it, and an AppError when reading fails
// or the worker ends early.
void DecodeToEnd(host::Session& session, CaptureInput& input, ProgressLine& progress,
                 const DecodeHooks& hooks = {});

// Writes the results while they grow; `cancelled` tells it that the user stopped the
// program. Throws what the output's failure is.
using ResultsWriter =
    std::function<void(AnalyzerResults& results, const std::function<bool()>& cancelled)>;

// Decodes as DecodeToEnd does, with the capture kept only ahead of the worker's cursors and
// the results streamed to `write`, which runs on a thread of its own beside the worker.
// With `segments`, the capture is decoded in segments at once when it can be.
// The outcome is decided as in DecodeToEnd; an output that fails stops the decode and its
// error is thrown. An output whose decode did not end at the capture's end is discarded
// (the host cancels it), as when the user stops it.
void DecodeWhileWriting(host::Session& session, CaptureInput& input, ProgressLine& progress,
                        const ResultsWriter& write, const DecodeHooks& hooks = {},
                        const std::optional<host::SegmentWork>& segments = std::nullopt);

}  // namespace app
