/*
 * Binds the decode flags to one DecodeRequest and carries it out. The parser fills the command's
 * members; Run then checks what the parser does not, settles the output form and passes the
 * request to RunDecode. RunDecode does not touch the parser, so the demo command can call it with
 * a request of its own. There the results are written while the decode runs, and the closing
 * warnings and acquisition report come after.
 */
#include "app/commands/DecodeCommand.h"

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <optional>

#include "app/cli/AppError.h"
#include "app/commands/Commands.h"
#include "app/decode/DecodeArguments.h"
#include "app/decode/DecodeFigures.h"
#include "app/decode/DecodedCapture.h"
#include "app/terminal/Progress.h"
#include "host/model/Capture.h"

namespace app {

namespace {

class DecodeCommand : public Command {
  public:
    explicit DecodeCommand(CLI::App& program) {
        mParser = program.add_subcommand("decode", "Decode a capture as SPI");
        CLI::Option* base =
            AddDecodeArguments(*mParser, mRequest,
                               "number base of --frames, --table and the CSV table (default "
                               "hex); the transcript and --json keep theirs");
        CLI::Option* output = mParser->add_option("-o,--output", mRequest.output.target,
                                                  "output file (default: standard output)");
        output->type_name("FILE");
        CLI::Option* frames = mParser->add_flag("--frames", mFrames,
                                                "one table line per frame instead of the export");
        CLI::Option* json =
            mParser->add_flag("--json", mJson, "one JSON object per line and frame");
        CLI::Option* table = mParser->add_flag(
            "--table", mTable, "the frames as a CSV table, whatever lines are in use");
        // An exclusion works in both directions, so these two lines cover all three pairs. At most
        // one of the flags is then true in Run, where the order of the three form checks does not
        // matter.
        frames->excludes(json);
        table->excludes(frames)->excludes(json);
        for (CLI::Option* option : {output, base, frames, json, table}) option->group("Output");
        AddCaptureFlags(*mParser, mRequest.capture);
        AddJobsFlag(*mParser, mRequest);
        mParser
            ->add_flag("--follow", mRequest.capture.follow,
                       "read a VCD or raw capture that is still being written, as tail -f "
                       "does; Ctrl-C ends it and the output is finished")
            ->group("Capture file");
    }

    int Run(const AppContext& context) override {
        // Neither option is marked as required in the parser because either one is enough.
        if (!mRequest.spi.clock && !mRequest.spi.settings) {
            ThrowUsage("decode: give the clock line with --clock CH (or --settings)");
        }
        if (mFrames) mRequest.output.form = OutputForm::Frames;
        if (mJson) mRequest.output.form = OutputForm::Json;
        if (mTable) mRequest.output.form = OutputForm::Table;
        if (mRequest.output.target.empty()) ThrowUsage("decode: -o needs a file name");
        // Stands before RunDecode so that a refused output ends the command before the decode
        // starts.
        RefuseOutputs("decode", mRequest, context);
        return RunDecode(mRequest, context);
    }

  private:
    DecodeRequest mRequest;
    bool mFrames = false;
    bool mJson = false;
    bool mTable = false;
};

}  // namespace

// The order of the locals matters: figures is built from decoded and progress, so it is declared
// after them and destroyed before them.
int RunDecode(const DecodeRequest& request, const AppContext& context) {
    DecodedCapture decoded(request, context);
    ProgressLine progress(ProgressLine::OutputIsTerminal(request.output.target));
    std::optional<DecodeFigures> figures;
    // With quiet set, figures stays empty, and the hooks below are then default ones.
    if (!context.quiet) figures.emplace(decoded, true, progress, report::Gathering::Warnings);
    const host::Capture& capture = decoded.Capture();
    const FrameContext frames{capture.SampleRate(), capture.TriggerSample(),
                              decoded.Driver().LineInUse("MOSI"),
                              decoded.Driver().LineInUse("MISO"), decoded.Driver().BitsPerWord()};
    // The request is const, so the warnings setting goes into a copy.
    OutputRequest output = request.output;
    output.show_warnings = !context.quiet;
    DecodeHooks hooks = figures ? figures->Hooks() : DecodeHooks{};
    // The JSON objects and the table take longer to write than one worker takes to decode:
    // more workers would only take cores from the writer.
    hooks.segments = output.form == OutputForm::Export || output.form == OutputForm::Frames;
    decoded.DecodeWhileWriting(
        progress,
        [&](AnalyzerResults& results, const std::function<bool()>& cancelled) {
            WriteResults(results, output, frames, cancelled);
        },
        hooks);
    if (figures) {
        figures->Finish();
        figures->PrintWarnings();
    }
    // Reached only if nothing above threw, and also when quiet: this is where an acquisition's
    // --save is put in place.
    decoded.Input().ReportAcquisition();
    return kExitOk;
}

// Constructing the command registers it. The parser keeps references to its members, so the object
// must outlive parsing.
std::unique_ptr<Command> MakeDecodeCommand(CLI::App& program) {
    return std::make_unique<DecodeCommand>(program);
}

}  // namespace app
