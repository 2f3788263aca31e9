// view: decodes a capture as decode does and writes one self-contained HTML page that
// draws it (view/ViewPage.h): the lines, markers, bubbles, packets, the frame table and,
// with both data lines in use, the transcript.
//   quobe-spi view capture.sr --clock CLK --mosi MOSI --miso MISO --enable CS -o capture.html
#include <CLI/CLI.hpp>
#include <atomic>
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
#include "host/model/ResultsObserver.h"
#include "host/sdk/AnalyzerResults.h"
#include "host/sdk/HostDiagnostics.h"
#include "host/sdk/OpenExports.h"
#include "view/ViewPage.h"

namespace app {

namespace {

// The most frames a page holds: past it, the page would take gigabytes to build and open.
constexpr U64 kViewMostFrames = 4'000'000;

// Passes what the worker commits on to the command's observer (if any), and tells when the
// frames have passed `most`.
class FrameBound : public host::ResultsObserver {
  public:
    FrameBound(U64 most, host::ResultsObserver* forward) : mMost(most), mForward(forward) {}
    bool WantsMarkers() const override { return mForward != nullptr && mForward->WantsMarkers(); }
    void OnMarker(const Channel& channel, U64 sample, MarkerType type) override {
        if (mForward != nullptr) mForward->OnMarker(channel, sample, type);
    }
    void OnFrame(U64 frame_index, const Frame& frame) override {
        if (frame_index >= mMost) mPassed.store(true, std::memory_order_relaxed);
        if (mForward != nullptr) mForward->OnFrame(frame_index, frame);
    }
    void OnPacket(U64 packet_id, U64 first_frame, U64 last_frame) override {
        if (mForward != nullptr) mForward->OnPacket(packet_id, first_frame, last_frame);
    }
    bool Passed() const { return mPassed.load(std::memory_order_relaxed); }

  private:
    U64 mMost;
    host::ResultsObserver* mForward;
    std::atomic<bool> mPassed{false};
};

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
    DecodeHooks hooks = figures ? figures->Hooks() : DecodeHooks{};
    // The decode stops as soon as the frames pass the bound: no page is made of them.
    FrameBound bound(kViewMostFrames, hooks.observer);
    hooks.observer = &bound;
    bool stopped = false;
    hooks.poll = [&, figures_poll = hooks.poll] {
        if (figures_poll) figures_poll();
        if (!stopped && bound.Passed()) {
            stopped = true;
            decoded.Session().RequestStop();
            decoded.Input().Stop();
        }
    };
    try {
        decoded.Decode(progress, hooks);
    } catch (const AppError&) {
        // The stop above ends the decode before the capture's end, which it tells.
        if (!bound.Passed()) throw;
    }
    if (bound.Passed()) {
        ThrowUsage(decoded.Input().ShownName() + ": more than " + std::to_string(kViewMostFrames) +
                   " frames, more than a page holds: look at them with quobe-spi serve, or give "
                   "a window with --from and --to");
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
