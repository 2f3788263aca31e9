// The host side of one analyzer: attaches a capture, runs the worker on its own thread,
// waits for it, and reaches the settings and results that the plug-in handed over.
//
// Threads: the owner is the thread that makes the session, sets it up, starts and waits
// for it (for a segment's session, the primary session's worker); the worker is the thread
// that Start runs. What each call and member may be touched from is given with it; the
// state behind them, member by member, is in AnalyzerState.h.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/model/ResultsMode.h"
#include "host/types/AnalyzerTypes.h"

class Analyzer;
class Analyzer2;
class AnalyzerSettings;
class AnalyzerResults;

namespace host {

class Capture;
struct Segment;
struct SegmentWork;

class Session {
  public:
    // `analyzer` is not owned; it must derive from Analyzer2.
    explicit Session(Analyzer& analyzer);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The owner's thread, the worker, or a thread that the owner starts after Start (which
    // makes the results before the worker starts). The results' own calls say which thread
    // may make them (AnalyzerResults.h).
    Analyzer& GetAnalyzer() { return mAnalyzer; }
    AnalyzerSettings* Settings() const;
    AnalyzerResults* Results() const;

    // --- set-up, on the owner's thread while no worker runs (SetCapture stops one first) ---
    void SetCapture(std::shared_ptr<const Capture> capture);
    void SetSimulationSampleRate(U32 rate);
    // Whether the plug-in's warnings during a run go to standard error (they do unless
    // told otherwise).
    void SetEchoWarnings(bool echo) { mEchoWarnings = echo; }
    // How the results of the next Start are read (ResultsMode.h); kept whole by default.
    // With streamed results, the one reader calls Results()->EndStreamedReading() when it
    // is done (or gives up), so that the worker no longer waits for it.
    void SetResultsMode(const ResultsMode& mode);
    // The next Start decodes only this segment of the capture (Segment.h); none decodes
    // it whole.
    void SetSegment(std::shared_ptr<Segment> segment);
    // The next Starts present `line` to the analyzer as changing to `level` on the
    // capture's first sample, when it is at `level` there: its cursor reads the other level
    // there and has one transition added on that sample, before the line's own (a decoder
    // that waits for ENABLE to become active then begins a period there). Only the cursor
    // changes; the capture keeps its line. A segment that does not begin where the capture
    // does is decoded as it is.
    void PresentChangeAtStart(U32 line, BitState level);

    // --- the owner's thread ---
    // CreateResults, then RunWorker on a thread of its own. When the worker ends, its
    // cursors are let go (the capture no longer keeps data for them) and the results are
    // ended (a streamed reader waits no more).
    void Start();
    // As Start, with `body` run on the worker thread in place of the analyzer's RunWorker:
    // a host that fills the analyzer's results itself (SegmentedDecode.h). It ends as a
    // worker does: by returning or a WorkerExit at the end of data, a WorkerExit when
    // stopped, and a WorkerFailure (reported as it stands) or another exception when it
    // fails.
    void Start(const std::function<void()>& body);
    // As Start, decoding the capture in segments on several analyzers at once
    // (SegmentedDecode.h) when the capture still holds its start, and as Start otherwise.
    // The splitter watches the capture's writer from here until the worker ends. Set up as
    // for a streamed decode: results streamed without markers, the capture kept ahead of
    // the cursors.
    void StartInSegments(const SegmentWork& work);
    // The plug-in's results made (CreateResults) and kept, with no worker run: a results
    // object for the plug-in's text operations alone, whose frames come from a source of
    // the host's (AnalyzerResults::SetFrameSource). Results() answers it.
    void MakeResults();
    // Waits for the worker to end. True when it ended at the end of the capture's data
    // (the open packet is then closed), false when it was stopped or failed.
    bool Wait();
    // Asks the worker to stop and waits for it.
    void Stop();
    // --- any thread ---
    // Asks the worker to stop without waiting.
    void RequestStop();
    bool Running() const;
    // Latest sample reported through ReportProgress.
    U64 Progress() const;
    // Why the worker ended other than at the end of data (an exception, a missing line).
    std::string WorkerError() const;

    // The owner's thread: Start() and Wait() in one; true when the whole capture was decoded.
    bool Run();

  private:
    // Fixed at construction; read wherever the calls above are made.
    Analyzer& mAnalyzer;
    Analyzer2* mAnalyzer2;
    // Set on the owner's thread; Start hands a copy to the worker.
    bool mEchoWarnings = true;
};

}  // namespace host
