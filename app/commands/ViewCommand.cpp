// view: decodes a capture as decode does and writes one self-contained HTML page that
// draws it (view/ViewPage.h): the lines, markers, bubbles, packets, the frame table and,
// with both data lines in use, the transcript.
//   quobe-spi view capture.sr --clock CLK --mosi MOSI --miso MISO --enable CS -o capture.html
#include <CLI/CLI.hpp>
#include <filesystem>
#include <map>
#include <new>
#include <optional>

#include "app/cli/AppError.h"
#include "app/commands/Commands.h"
#include "app/decode/DecodeArguments.h"
#include "app/decode/DecodeFigures.h"
#include "app/decode/DecodedCapture.h"
#include "app/terminal/Interrupt.h"
#include "app/terminal/Progress.h"
#include "host/model/Capture.h"
#include "host/sdk/AnalyzerResults.h"
#include "host/sdk/HostDiagnostics.h"
#include "host/sdk/OpenExports.h"
#include "view/ViewPage.h"

namespace app {

namespace {

// The most frames a page holds: past it, the page would take gigabytes to build and open.
constexpr U64 kViewMostFrames = 4'000'000;

void ThrowOnFileErrors(const host::DiagnosticsScope& scope, const std::string& target) {
    if (scope.ExportCancelled()) throw Interrupted();
    if (!scope.FileErrors().empty()) ThrowFailure(scope.FileErrors().front());
    if (scope.FileErrorUntold()) ThrowFailure(target + ": out of memory");
}

// Makes the page of the decoded capture and writes it to the target.
void WritePage(DecodedCapture& decoded, const DecodeRequest& request, const AppContext& context) {
    const std::string& target = request.output.target;
    view::ViewInput page;
    page.capture = &decoded.Capture();
    page.results = &decoded.Results();
    page.settings = decoded.Session().Settings();
    page.base = request.output.base;
    // The file's own name, without its folders ("standard input" has none).
    page.title = std::filesystem::path(decoded.Input().ShownName()).filename().string();
    if (decoded.Driver().LineInUse("MOSI") && decoded.Driver().LineInUse("MISO")) {
        host::DiagnosticsScope scope(!context.quiet);
        page.transcript = view::ReadExportText(*page.results, request.output.base, target);
        ThrowOnFileErrors(scope, target);
    }
    const std::string html = view::BuildViewPage(page);
    ThrowIfInterrupted();
    host::DiagnosticsScope scope(!context.quiet);
    // The first signal gives up a wait for a FIFO's reader; nothing is written then.
    scope.SetGiveUpWaiting([] { return SignalReceived(); });
    view::WritePageFile(html, target);
    ThrowOnFileErrors(scope, target);
}

int RunView(const DecodeRequest& request, const AppContext& context) {
    DecodedCapture decoded(request, context);
    ProgressLine progress;
    std::optional<DecodeFigures> figures;
    if (!context.quiet) figures.emplace(decoded, true, progress, report::Gathering::Warnings);
    decoded.Decode(progress, figures ? figures->Hooks() : DecodeHooks{});

    const U64 frames = decoded.Results().GetNumFrames();
    if (frames > kViewMostFrames) {
        ThrowUsage(decoded.Input().ShownName() + ": " + std::to_string(frames) +
                   " frames are more than a page holds (" + std::to_string(kViewMostFrames) +
                   "): look at them with quobe-spi serve, or give a window with --from and --to");
    }
    try {
        WritePage(decoded, request, context);
    } catch (const std::bad_alloc&) {
        host::AbandonExportFiles();
        ThrowFailure(request.output.target + ": out of memory while making the page");
    }
    if (figures) {
        figures->Finish();
        figures->PrintWarnings();
    }
    decoded.Input().ReportAcquisition();
    return kExitOk;
}

class ViewCommand : public Command {
  public:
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
        if (!mRequest.spi.clock && !mRequest.spi.settings) {
            ThrowUsage("view: give the clock line with --clock CH (or --settings)");
        }
        if (mRequest.output.target.empty()) ThrowUsage("view: -o needs a file name");
        RefuseOutputs("view", mRequest, context);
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
