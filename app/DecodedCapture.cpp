#include "app/DecodedCapture.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "app/AppError.h"
#include "app/DecodeCommand.h"
#include "app/Interrupt.h"
#include "app/LineResolver.h"
#include "app/Progress.h"
#include "app/SpiOptions.h"
#include "host/Analyzer.h"
#include "host/Capture.h"

namespace app {

namespace {

// How often the progress and the interrupt are looked at while the worker runs; short, as
// the wait after the worker's end adds to every decode.
constexpr auto kPollInterval = std::chrono::milliseconds(1);

std::string LineCountText(U32 count) {
    if (count == 0) return "the capture has no lines";
    return "the capture has " + std::to_string(count) + (count == 1 ? " line" : " lines") +
           " (0 to " + std::to_string(count - 1) + ")";
}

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

}  // namespace

DecodedCapture::DecodedCapture(const DecodeRequest& request, const AppContext& context)
    : mPlugin(LocatePlugin(context.plugin_path)),
      mAnalyzer(mPlugin.CreateAnalyzer()),
      mInput(request.capture_path, request.capture, !context.quiet),
      mSession(*mAnalyzer),
      mDriver(mSession.Settings()) {
    const host::Capture& capture = Capture();
    const LineLookup lookup = [&](const std::string& flag, const std::string& value) {
        return std::optional<U32>(FindCaptureLine(capture, mInput.Path(), flag, value));
    };
    ConfigureAnalyzer(mDriver, request.spi, lookup,
                      LineRange{capture.LineCount(), LineCountText(capture.LineCount()),
                                [&capture](U32 line) { return capture.LineName(line); }});
    mSession.SetEchoWarnings(!context.quiet);
    mSession.SetCapture(mInput.Capture());
}

void DecodedCapture::Decode(ProgressLine& progress, const std::function<void()>& poll) {
    mInput.WaitForFirstSample(progress);
    mSession.Start();
    while (mSession.Running()) {
        if (InterruptRequested()) {
            mSession.RequestStop();
            mInput.Stop();
            break;
        }
        ShowDecodeProgress(progress, mSession, Capture());
        if (poll) poll();
        std::this_thread::sleep_for(kPollInterval);
    }
    const bool reached_end = mSession.Wait();
    progress.Clear();
    ThrowIfInterrupted();
    if (!reached_end) {
        mInput.Stop();
        mInput.Finish();
        const std::string why = mSession.WorkerError();
        ThrowFailure(mInput.Path() + ": " +
                     (why.empty() ? "the analyzer stopped before the end of the capture" : why));
    }
    // A reading error ends the worker as the end of data would; it decides the outcome.
    mInput.Finish();
}

AnalyzerResults& DecodedCapture::Results() {
    AnalyzerResults* results = mSession.Results();
    if (results == nullptr) ThrowFailure("the analyzer handed the host no results");
    return *results;
}

}  // namespace app
