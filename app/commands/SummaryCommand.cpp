// summary: decodes a capture as decode does and prints what the decode found instead of
// the frames: frames, packets, words, error frames and skipped periods, the clock
// frequency within words, the ENABLE periods and the bus load (report/Summary.h).
//   quobe-spi summary capture.sr --clock CLK --mosi MOSI --enable CS [--json]
#include <CLI/CLI.hpp>

#include "app/cli/AppError.h"
#include "app/commands/Commands.h"
#include "app/decode/DecodeArguments.h"
#include "app/decode/DecodeFigures.h"
#include "app/decode/DecodedCapture.h"
#include "app/terminal/Console.h"
#include "app/terminal/Progress.h"
#include "app/terminal/TerminalText.h"
#include "host/model/Capture.h"
#include "host/sdk/AnalyzerResults.h"
#include "report/Summary.h"

namespace app {

namespace {

void ReadAndRelease(AnalyzerResults& results, const std::function<bool()>& cancelled) {
    for (U64 i = 0; i < results.GetNumFrames(); ++i) {
        results.GetFrame(i);
        if ((i & 0xFFFF) == 0 && cancelled()) return;
    }
}

class SummaryCommand : public Command {
  public:
    explicit SummaryCommand(CLI::App& program) {
        mParser = program.add_subcommand(
            "summary", "Decode a capture and print what was found: counts, clock, load");
        AddCaptureAndLineArguments(*mParser, mRequest);
        mParser->add_flag("--json", mJson, "one JSON object instead of key: value lines")
            ->group("Output");
        AddCaptureFlags(*mParser, mRequest.capture);
        AddJobsFlag(*mParser, mRequest);
    }

    int Run(const AppContext& context) override {
        if (!mRequest.spi.clock && !mRequest.spi.settings) {
            ThrowUsage("summary: give the clock line with --clock CH (or --settings)");
        }
        RefuseOutputs("summary", mRequest, context);
        DecodedCapture decoded(mRequest, context);
        ProgressLine progress;
        DecodeFigures gathered(decoded, !context.quiet, progress, report::Gathering::Everything);
        // The figures see every frame as it is committed: the results are read only to let
        // them go, so that memory stays flat however long the capture.
        decoded.DecodeWhileWriting(progress, ReadAndRelease, gathered.Hooks());
        const report::BusStats& stats = gathered.Finish();
        const host::Capture& capture = decoded.Capture();
        report::SummaryContext summary{decoded.Input().ShownName(), capture.SampleRate(),
                                       capture.TriggerSample(), gathered.Packets()};
        const report::SummaryFigures figures = report::SummarizeBus(stats, summary);
        if (mJson) {
            WriteStandardOutput(report::SummaryJson(figures, summary), "the summary");
        } else {
            // The capture's name may hold anything: it reaches the terminal escaped.
            summary.capture = TerminalText(summary.capture);
            WriteStandardOutput(report::SummaryText(figures, summary), "the summary");
        }
        gathered.PrintWarnings();
        decoded.Input().ReportAcquisition();
        return kExitOk;
    }

  private:
    DecodeRequest mRequest;
    bool mJson = false;
};

}  // namespace

std::unique_ptr<Command> MakeSummaryCommand(CLI::App& program) {
    return std::make_unique<SummaryCommand>(program);
}

}  // namespace app
