/*
 * Sets up one decode from a request: it loads the plug-in, opens the capture, applies the SPI
 * settings and attaches the capture to the session. Decode or DecodeWhileWriting then runs that
 * session, and Results hands out what the analyzer produced or throws if there is nothing.
 */
#include "app/DecodedCapture.h"

#include <optional>
#include <string>

#include "app/AppError.h"
#include "app/DecodeCommand.h"
#include "app/LineResolver.h"
#include "app/SpiOptions.h"
#include "host/Analyzer.h"
#include "host/Capture.h"

namespace app {

namespace {

std::string LineCountText(U32 count) {
    if (count == 0) return "the capture has no lines";
    // One line gives "1 line (0 to 0)". Zero has returned above, because count - 1 would wrap
    // around.
    return "the capture has " + std::to_string(count) + (count == 1 ? " line" : " lines") +
           " (0 to " + std::to_string(count - 1) + ")";
}

}  // namespace

// The session needs the analyzer, the analyzer the plug-in and the driver the session's settings,
// so the members must be declared in that order.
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

void DecodedCapture::Decode(ProgressLine& progress, const DecodeHooks& hooks) {
    DecodeToEnd(mSession, mInput, progress, hooks);
}

void DecodedCapture::DecodeWhileWriting(ProgressLine& progress, const ResultsWriter& write,
                                        const DecodeHooks& hooks) {
    // The app:: qualifier picks the free function; the bare name would find this member and its
    // different parameters.
    app::DecodeWhileWriting(mSession, mInput, progress, write, hooks);
}

AnalyzerResults& DecodedCapture::Results() {
    AnalyzerResults* results = mSession.Results();
    if (results == nullptr) ThrowFailure("the analyzer handed the host no results");
    return *results;
}

}  // namespace app
