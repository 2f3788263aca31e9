/*
 * Prepares a plug-in analyzer for a capture and runs the decoding over it. Construction loads the
 * library, makes the analyzer and its session, then opens the capture, whose reader calls back
 * into Configure with the line names, so the settings are made before it is known which lines to
 * keep. The decoding calls come afterwards and hand the session and the input to free functions.
 * When the bus, the input and the cores allow it, decoding while writing also gets a plan for
 * several analyzers working at once.
 */
#include "app/decode/DecodedCapture.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "app/cli/AppError.h"
#include "app/decode/DecodeRequest.h"
#include "app/decode/LineResolver.h"
#include "app/decode/SpiOptions.h"
#include "host/io/UsableCores.h"
#include "host/model/Capture.h"
#include "host/model/ResultsObserver.h"
#include "host/sdk/Analyzer.h"
#include "host/sdk/AnalyzerSettings.h"

namespace app {

namespace {

// Below this many cores one worker decodes: the readers and the export take the rest.
constexpr unsigned kCoresForSegments = 4;

std::string LineCountText(U32 count) {
    if (count == 0) return "the capture has no lines";
    return "the capture has " + std::to_string(count) + (count == 1 ? " line" : " lines") +
           " (0 to " + std::to_string(count - 1) + ")";
}

}  // namespace

// The callback given to mInput uses mDriver and mSession, so both must be declared, and therefore
// built, before mInput. mJobs and mEnableAtStart are initialized after it, so Configure must not
// read them; Bus() does, which is why it is first called in the body.
DecodedCapture::DecodedCapture(const DecodeRequest& request, const AppContext& context)
    : mPlugin(LocatePlugin(context.plugin_path)),
      mAnalyzer(mPlugin.CreateAnalyzer()),
      mSession(*mAnalyzer),
      mDriver(mSession.Settings()),
      mInput(request.capture_path, request.capture, !context.quiet,
             [this, &request](const host::LineNames& names, const std::string& path) {
                 return Configure(request, names, path);
             }),
      mJobs(request.jobs),
      mEnableAtStart(request.enable_at_start) {
    mSession.SetEchoWarnings(!context.quiet);
    mSession.SetCapture(mInput.Capture());
    const report::BusSetup bus = Bus();
    // Without an ENABLE line there is nothing to present, and the test also guards the dereference
    // of bus.enable.
    if (bus.enable_at_start && bus.enable) {
        mSession.PresentChangeAtStart(*bus.enable, bus.enable_active);
    }
}

// The driver knows the dialog's values but not how the request wants ENABLE shown at the start, so
// that part is added here.
report::BusSetup DecodedCapture::Bus() const {
    report::BusSetup bus = mDriver.Bus();
    bus.enable_at_start = mEnableAtStart;
    return bus;
}

host::LineSelection DecodedCapture::Configure(const DecodeRequest& request,
                                              const host::LineNames& names,
                                              const std::string& path) {
    // FindCaptureLine throws when no single line answers, so this lookup returns a line or does
    // not return at all.
    const LineLookup lookup = [&](const std::string& flag, const std::string& value) {
        return std::optional<U32>(FindCaptureLine(names, path, flag, value));
    };
    // The settings must be applied before LinesRead looks at them, since it reads the channels
    // they hold.
    ConfigureAnalyzer(mDriver, request.spi, lookup,
                      LineRange{names.Count(), LineCountText(names.Count()),
                                [&names](U32 line) { return names.Name(line); }});
    // Only the lines that the analyzer reads are kept while the capture is read.
    host::LineSelection selection;
    selection.rest = host::LineKeeping::Nothing;
    if (const AnalyzerSettings* settings = mSession.Settings()) {
        selection.transitions = LinesRead(*settings);
    }
    return selection;
}

void DecodedCapture::Decode(ProgressLine& progress, const DecodeHooks& hooks) {
    DecodeToEnd(mSession, mInput, progress, hooks);
}

// An empty answer means that one worker decodes the whole capture.
std::optional<host::SegmentWork> DecodedCapture::Segments(const DecodeHooks& hooks) const {
    const report::BusSetup bus = Bus();
    const unsigned cores = host::UsableCores();
    // Segments end in gaps of ENABLE; live input comes no faster than one worker decodes
    // it; markers are not carried over from the segments.
    if (!hooks.segments || !bus.enable || mInput.IsLive()) return std::nullopt;
    // A requested job count decides alone: 2 jobs split the work even on two cores, 1 job does
    // not. Without a count, three cores are too few and four are enough.
    if (mJobs ? *mJobs < 2 : cores < kCoresForSegments) return std::nullopt;
    if (hooks.observer != nullptr && hooks.observer->WantsMarkers()) return std::nullopt;
    AnalyzerSettings* settings = mSession.Settings();
    if (settings == nullptr) return std::nullopt;
    host::SegmentWork work;
    // The deleter is copied before release() gives up the pointer, so the shared pointer still
    // returns the analyzer to the plug-in. The lambda holds `this`, so the work must not outlive
    // this object.
    work.make = [this] {
        AnalyzerHandle made = mPlugin.CreateAnalyzer();
        const AnalyzerDeleter deleter = made.get_deleter();
        return std::shared_ptr<Analyzer>(made.release(), deleter);
    };
    // New analyzers start without this one's settings; the string carries them over.
    work.settings = settings->SaveSettingsString();
    work.plan.enable_line = *bus.enable;
    work.plan.enable_active = bus.enable_active;
    work.plan.clock_line = bus.clock;
    work.plan.clock_idle = bus.clock_idle;
    work.plan.enable_at_start = bus.enable_at_start;
    // Three or four segments at once keep up with reading; more would only take cores from
    // the readers and the export.
    work.plan.workers = mJobs ? *mJobs : std::clamp(cores / 3, 2u, 4u);
    // With no job count, 4 to 8 cores give 2 workers, 9 to 11 give 3, and 12 or more give 4.
    return work;
}

void DecodedCapture::DecodeWhileWriting(ProgressLine& progress, const ResultsWriter& write,
                                        const DecodeHooks& hooks) {
    // The qualifier is needed: inside the class the plain name finds this method, not the free
    // function.
    app::DecodeWhileWriting(mSession, mInput, progress, write, hooks, Segments(hooks));
}

AnalyzerResults& DecodedCapture::Results() {
    AnalyzerResults* results = mSession.Results();
    if (results == nullptr) ThrowFailure("the analyzer handed the host no results");
    return *results;
}

}  // namespace app
