// A capture decoded by the plug-in, as decode, view and summary need it: the plug-in
// loaded, the capture opened, the analyzer's settings made from the flags, and the worker
// run over the capture while it is read.
#pragma once

#include <functional>
#include <optional>

#include "app/decode/AppContext.h"
#include "app/decode/CaptureInput.h"
#include "app/decode/DecodeRun.h"
#include "app/decode/PluginLoader.h"
#include "app/decode/SettingsDriver.h"
#include "host/run/Session.h"

class AnalyzerResults;

namespace app {

struct DecodeRequest;
class ProgressLine;

class DecodedCapture {
  public:
    // Loads the plug-in, opens the capture and configures the analyzer; usage errors for
    // flags the capture or the analyzer refuses.
    DecodedCapture(const DecodeRequest& request, const AppContext& context);
    DecodedCapture(const DecodedCapture&) = delete;
    DecodedCapture& operator=(const DecodedCapture&) = delete;

    // Runs the worker to the end of the capture, showing progress, with the results kept
    // whole (DecodeToEnd). Throws Interrupted when the user stops it, and an AppError when
    // reading fails or the worker ends early.
    void Decode(ProgressLine& progress, const DecodeHooks& hooks = {});
    // Decodes with the results streamed to `write` as they come and the capture kept only
    // ahead of the worker (DecodeWhileWriting); outcomes as for Decode. A capture file (not
    // live input) whose bus has ENABLE is decoded in segments at once on a machine with
    // the cores for it.
    void DecodeWhileWriting(ProgressLine& progress, const ResultsWriter& write,
                            const DecodeHooks& hooks = {});

    CaptureInput& Input() { return mInput; }
    const host::Capture& Capture() const { return *mInput.Capture(); }
    host::Session& Session() { return mSession; }
    const SettingsDriver& Driver() const { return mDriver; }
    // The bus as the settings give it and as the analyzer is shown its ENABLE line.
    report::BusSetup Bus() const;
    // Another analyzer of the plug-in, set up with none of this one's settings.
    AnalyzerHandle MakeAnalyzer() const { return mPlugin.CreateAnalyzer(); }
    // The results the plug-in handed over; an AppError when it handed none.
    AnalyzerResults& Results();

  private:
    // Sets the analyzer's settings from the request, with the lines found among `names` of
    // the capture at `path`, and answers which lines the capture keeps: those the analyzer
    // reads.
    host::LineSelection Configure(const DecodeRequest& request, const host::LineNames& names,
                                  const std::string& path);
    std::optional<host::SegmentWork> Segments(const DecodeHooks& hooks) const;

    // Declared in the order of need: the library before the analyzer it made, the
    // analyzer before its session and the driver of its settings, which the capture's
    // reading asks which lines to keep; the capture last, so that its reading ends first.
    PluginLibrary mPlugin;
    AnalyzerHandle mAnalyzer;
    host::Session mSession;
    SettingsDriver mDriver;
    CaptureInput mInput;
    std::optional<unsigned> mJobs;
    bool mEnableAtStart;
};

}  // namespace app
