#include "app/decode/DecodeRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/cli/AppError.h"
#include "app/decode/CaptureInput.h"
#include "app/decode/SettingsDriver.h"
#include "app/terminal/Interrupt.h"
#include "app/terminal/Progress.h"
#include "host/model/Capture.h"
#include "host/model/ResultsMode.h"
#include "host/run/Session.h"
#include "host/sdk/AnalyzerResults.h"
#include "host/sdk/AnalyzerSettings.h"
#include "host/sdk/WorkerExit.h"

namespace app {

namespace {

// How often the progress and the interrupt are looked at while the worker runs; short, as
// the wait after the worker's end adds to every decode.
constexpr auto kPollInterval = std::chrono::milliseconds(1);

// The most bytes of transitions read ahead of the worker's cursors: tens of milliseconds of
// decoding of a busy bus, so that reading and decoding overlap while memory stays flat.
constexpr U64 kEdgeWindowBytes = U64{4} << 20;

void ShowDecodeProgress(ProgressLine& progress, const host::Session& session,
                        const host::Capture& capture) {
    // Counted from where the capture begins, which a window moves.
    const U64 first = capture.FirstSample();
    const U64 done = session.Progress() > first ? session.Progress() - first : 0;
    if (capture.Finished()) {
        const U64 count = capture.SampleCount();
        progress.ShowPercent("decoding", done, count > first ? count - first : 0);
    } else {
        progress.ShowCount("decoding", done);
    }
}

// After the worker ended: throws Interrupted, or the reason it ended early, or the error
// that ended reading.
void ConcludeDecode(host::Session& session, CaptureInput& input, bool reached_end) {
    ThrowIfInterrupted();
    if (!reached_end) {
        input.Stop();
        input.Finish();
        const std::string why = session.WorkerError();
        ThrowFailure(input.Path() + ": " +
                     (why.empty() ? "the analyzer stopped before the end of the capture" : why));
    }
    // A reading error ends the worker as the end of data would; it decides the outcome.
    input.Finish();
}

// The lines that the settings name are read once, forward, by the worker's cursors: they
// keep only what lies ahead of them. Any other line that keeps transitions is only counted.
void KeepOnlyAheadOfTheCursors(host::Capture& capture, const AnalyzerSettings& settings) {
    const std::vector<U32> read = LinesRead(settings);
    using Keeping = host::EdgeStore::Keeping;
    for (U32 line : capture.LinesWithTransitions()) {
        const bool reads = std::find(read.begin(), read.end(), line) != read.end();
        capture.SetKeeping(line, reads ? Keeping::AheadOfMarks : Keeping::CountOnly);
    }
    capture.SetWindow(kEdgeWindowBytes);
}

// Polls while `busy()` holds, every millisecond or so: shows the progress, runs the
// command's poll and, at the first interrupt, asks the worker and the reader to stop (the
// worker's end then ends `busy`). True when interrupted.
bool PollWhile(host::Session& session, CaptureInput& input, ProgressLine& progress,
               const DecodeHooks& hooks, const std::function<bool()>& busy) {
    bool interrupted = false;
    while (busy()) {
        if (!interrupted && InterruptRequested()) {
            interrupted = true;
            session.RequestStop();
            input.Stop();
        }
        ShowDecodeProgress(progress, session, *input.Capture());
        if (hooks.poll) hooks.poll();
        std::this_thread::sleep_for(kPollInterval);
    }
    return interrupted;
}

// Starts the worker of a streamed decode: the capture kept only ahead of the cursors, the
// results streamed, whole or in segments.
// Starts the worker with `start`; a worker thread that cannot be started is an error that
// names the capture.
template <typename Start>
void StartWorker(CaptureInput& input, Start start) {
    try {
        start();
    } catch (const host::WorkerFailure& e) {
        input.Stop();
        ThrowFailure(input.Path() + ": " + e.what());
    }
}

void StartStreamed(host::Session& session, CaptureInput& input, const DecodeHooks& hooks,
                   const std::optional<host::SegmentWork>& segments) {
    if (session.Settings() != nullptr) KeepOnlyAheadOfTheCursors(*input.Capture(), *session.Settings());
    host::ResultsMode mode;
    mode.streamed = true;
    mode.keep_markers = false;
    mode.observer = hooks.observer;
    session.SetResultsMode(mode);
    StartWorker(input, [&] {
        if (segments) {
            session.StartInSegments(*segments);
        } else {
            session.Start();
        }
    });
}

// The thread that writes the results while they grow, the streamed results' one reader.
class ResultsWriterThread {
  public:
    ResultsWriterThread(AnalyzerResults& results, const ResultsWriter& write)
        : mThread([this, &results, &write] {
              try {
                  write(results, [] { return InterruptRequested(); });
              } catch (...) {
                  mError = std::current_exception();
              }
              results.EndStreamedReading();
              mDone.store(true, std::memory_order_release);
          }) {}
    ~ResultsWriterThread() { Join(); }
    ResultsWriterThread(const ResultsWriterThread&) = delete;
    ResultsWriterThread& operator=(const ResultsWriterThread&) = delete;

    bool Done() const { return mDone.load(std::memory_order_acquire); }
    // Waits for the writer; then what it failed with, if anything.
    std::exception_ptr Join() {
        if (mThread.joinable()) mThread.join();
        return mError;
    }

  private:
    std::atomic<bool> mDone{false};
    std::exception_ptr mError;
    std::thread mThread;  // last: started when all else is ready
};

}  // namespace

void DecodeToEnd(host::Session& session, CaptureInput& input, ProgressLine& progress,
                 const DecodeHooks& hooks) {
    input.WaitForFirstSample(progress);
    host::ResultsMode mode;
    mode.observer = hooks.observer;
    mode.keep_markers = hooks.keep_markers;
    session.SetResultsMode(mode);
    StartWorker(input, [&session] { session.Start(); });
    PollWhile(session, input, progress, hooks, [&session] { return session.Running(); });
    const bool reached_end = session.Wait();
    progress.Clear();
    ConcludeDecode(session, input, reached_end);
}

void DecodeWhileWriting(host::Session& session, CaptureInput& input, ProgressLine& progress,
                        const ResultsWriter& write, const DecodeHooks& hooks,
                        const std::optional<host::SegmentWork>& segments) {
    host::Capture& capture = *input.Capture();
    input.WaitForFirstSample(progress);
    StartStreamed(session, input, hooks, segments);
    AnalyzerResults* results = session.Results();
    if (results == nullptr) {
        session.Stop();
        capture.OpenWindow();
        ThrowFailure("the analyzer handed the host no results");
    }
    std::exception_ptr write_error;
    {
        // The worker's end ends the writer's wait for frames; after an interrupt the writer
        // sees it and discards its output.
        std::optional<ResultsWriterThread> writer;
        try {
            writer.emplace(*results, write);
        } catch (const std::system_error& e) {
            session.RequestStop();
            input.Stop();
            session.Wait();
            capture.OpenWindow();
            ThrowFailure(input.Path() +
                         ": cannot start the thread that writes the output: " + e.code().message());
        }
        PollWhile(session, input, progress, hooks, [&writer] { return !writer->Done(); });
        write_error = writer->Join();
    }
    // A writer that gave up (its file failed) leaves a worker with no one to read for.
    const bool writer_gave_up = session.Running();
    if (writer_gave_up) {
        session.RequestStop();
        input.Stop();
    }
    const bool reached_end = session.Wait();
    capture.OpenWindow();
    progress.Clear();
    ThrowIfInterrupted();
    if (writer_gave_up && write_error) std::rethrow_exception(write_error);
    ConcludeDecode(session, input, reached_end);
    if (write_error) std::rethrow_exception(write_error);
}

}  // namespace app
