// view: decodes a capture as decode does and writes one self-contained HTML page that
// draws it (view/ViewPage.h): the lines, markers, bubbles, packets, the frame table and,
// with both data lines in use, the transcript.
//   quobe-spi view capture.sr --clock CLK --mosi MOSI --miso MISO --enable CS -o capture.html
#include <CLI/CLI.hpp>
#include <filesystem>
#include <map>

#include "app/AppError.h"
#include "app/CaptureAsOutput.h"
#include "app/CaptureInput.h"
#include "app/Commands.h"
#include "app/DecodeCommand.h"
#include "app/DecodeRun.h"
#include "app/Interrupt.h"
#include "app/LineResolver.h"
#include "app/PluginLoader.h"
#include "app/Progress.h"
#include "app/SettingsDriver.h"
#include "app/SpiOptions.h"
#include "host/Analyzer.h"
#include "host/AnalyzerResults.h"
#include "host/Capture.h"
#include "host/HostDiagnostics.h"
#include "host/Session.h"
#include "view/ViewPage.h"

namespace app {

namespace {

// The scope must be opened before the file work it is asked about, since it collects the errors.
// Only the first is told.
void ThrowOnFileErrors(const host::DiagnosticsScope& scope) {
    if (!scope.FileErrors().empty()) ThrowFailure(scope.FileErrors().front());
}

// The settings are applied before the capture is attached, and the page is built in memory before
// the target is written. Locals go in reverse order, so the session ends before the input and the
// analyzer it works on, and the plug-in library goes last.
int RunView(const DecodeRequest& request, const AppContext& context) {
    const PluginLibrary plugin(LocatePlugin(context.plugin_path));
    const AnalyzerHandle analyzer = plugin.CreateAnalyzer();
    CaptureInput input(request.capture_path, request.capture);
    const host::Capture& capture = *input.Capture();
    host::Session session(*analyzer);

    SettingsDriver driver(*session.Settings());
    const LineLookup lookup = [&](const std::string& flag, const std::string& value) {
        // FindCaptureLine throws a usage error for an unknown line, so the optional returned here
        // holds a value.
        return std::optional<U32>(FindCaptureLine(capture, input.Path(), flag, value));
    };
    const U32 lines = capture.LineCount();
    ConfigureAnalyzer(driver, request.spi, lookup,
                      LineRange{lines, "the capture has " + std::to_string(lines) + " lines",
                                [&capture](U32 line) { return capture.LineName(line); }});
    session.SetCapture(input.Capture());
    ProgressLine progress;
    DecodeToEnd(session, input, progress);

    AnalyzerResults* results = session.Results();
    if (results == nullptr) ThrowFailure("the analyzer handed the host no results");
    // The page input borrows the capture, results and settings as pointers to what this function's
    // locals own, so it must not be kept beyond this call.
    view::ViewInput page;
    page.capture = &capture;
    page.results = results;
    page.settings = session.Settings();
    page.base = request.output.base;
    // The path "runs/capture.sr" gives the title "capture.sr", without its directory.
    page.title = request.capture_path == "-"
                     ? std::string("standard input")
                     : std::filesystem::path(request.capture_path).filename().string();
    if (driver.LineInUse("MOSI") && driver.LineInUse("MISO")) {
        // This scope covers the transcript's export alone and closes with the block, before the
        // one for the page file is opened.
        host::DiagnosticsScope scope;
        page.transcript = view::ReadExportText(*page.results, request.output.base);
        ThrowOnFileErrors(scope);
    }
    const std::string html = view::BuildViewPage(page);
    // The last look at the interrupt before the target is touched: a Ctrl-C during the decode or
    // the page building leaves no page written.
    ThrowIfInterrupted();
    host::DiagnosticsScope scope;
    view::WritePageFile(html, request.output.target);
    ThrowOnFileErrors(scope);
    return kExitOk;
}

class ViewCommand : public Command {
  public:
    // CLI11 keeps references to the fields of mRequest and fills them while parsing, so this
    // object must stay at its address until then.
    explicit ViewCommand(CLI::App& program) {
        mParser = program.add_subcommand(
            "view", "Decode a capture and write an HTML page that draws the decode");
        CLI::Option* base =
            AddDecodeArguments(*mParser, mRequest, "number base of the texts (default hex)");
        CLI::Option* output =
            mParser
                ->add_option("-o,--output", mRequest.output.target, "the page to write (FILE.html)")
                ->type_name("FILE")
                ->required();
        for (CLI::Option* option : {output, base}) option->group("Output");
        AddCaptureFlags(*mParser, mRequest.capture);
    }

    int Run(const AppContext& context) override {
        // Either option is enough. These checks come before the plug-in is loaded and the capture
        // opened, so a usage mistake is told without waiting for a decode.
        if (!mRequest.spi.clock && !mRequest.spi.settings) {
            ThrowUsage("view: give the clock line with --clock CH (or --settings)");
        }
        // required() asks only that -o be present; whether its name is empty is checked here.
        if (mRequest.output.target.empty()) ThrowUsage("view: -o needs a file name");
        // Has to come before RunView, which opens the capture and later writes the target.
        RefuseCaptureAsOutput("view", mRequest.capture_path, mRequest.output.target);
        return RunView(mRequest, context);
    }

  private:
    DecodeRequest mRequest;
};

}  // namespace

std::unique_ptr<Command> MakeViewCommand(CLI::App& program) {
    return std::make_unique<ViewCommand>(program);
}

}  // namespace app
