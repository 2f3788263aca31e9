#include "app/commands/DecodeCommand.h"

#include <CLI/CLI.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "app/cli/AppError.h"
#include "app/cli/OptionChecks.h"
#include "app/decode/DecodeFigures.h"
#include "app/decode/DecodedCapture.h"
#include "app/output/CaptureAsOutput.h"
#include "app/terminal/Progress.h"
#include "host/model/Capture.h"
#include "host/types/DisplayBaseNames.h"

namespace app {

namespace {

// More analyzers at once than this only take cores from the readers and the output.
constexpr U64 kMaxJobs = 64;

// The bases that --base takes, in the order that its help lists them.
constexpr DisplayBase kOfferedBases[] = {Hexadecimal, Decimal, Binary, ASCII};

// What each name that --base takes stands for, in the order of kOfferedBases.
std::vector<std::pair<std::string, DisplayBase>> OfferedBasesByName() {
    std::vector<std::pair<std::string, DisplayBase>> offered;
    for (DisplayBase base : kOfferedBases) offered.emplace_back(host::DisplayBaseName(base), base);
    return offered;
}

// "hex|dec|bin|ascii"
std::string OfferedBaseNames() {
    std::string names;
    for (DisplayBase base : kOfferedBases) {
        if (!names.empty()) names += '|';
        names += host::DisplayBaseName(base);
    }
    return names;
}

}  // namespace

void AddCaptureAndLineArguments(CLI::App& command, DecodeRequest& request) {
    command
        .add_option("CAPTURE", request.capture_path,
                    "capture file: sigrok session (.sr), VCD (.vcd) or raw samples; - reads "
                    "standard input")
        ->type_name("")
        ->required();
    AddSpiFlags(command, request.spi, true,
                "required; CH is a line's name in the capture or its 0-based index");
    AddWindowFlags(command, request.capture.window);
}

void AddJobsFlag(CLI::App& command, DecodeRequest& request) {
    command
        .add_option("--jobs", request.jobs,
                    "analyzers that decode a capture file with ENABLE at once, in segments "
                    "(default: by the cores; 1 decodes with one)")
        ->transform(CountOption({"the number of jobs", 1, kMaxJobs}))
        ->type_name("N")
        ->group("Capture file");
}

CLI::Option* AddDecodeArguments(CLI::App& command, DecodeRequest& request, const char* base_help) {
    AddCaptureAndLineArguments(command, request);
    return command.add_option("--base", request.output.base, base_help)
        ->transform(ChoiceOption(OfferedBasesByName(), "the number base"))
        ->type_name(OfferedBaseNames());
}

namespace {

class DecodeCommand : public Command {
  public:
    explicit DecodeCommand(CLI::App& program) {
        mParser = program.add_subcommand("decode", "Decode a capture as SPI");
        CLI::Option* base = AddDecodeArguments(*mParser, mRequest, "number base (default hex)");
        CLI::Option* output = mParser->add_option("-o,--output", mRequest.output.target,
                                                  "output file (default: standard output)");
        output->type_name("FILE");
        CLI::Option* frames = mParser->add_flag("--frames", mFrames,
                                                "one table line per frame instead of the export");
        CLI::Option* json =
            mParser->add_flag("--json", mJson, "one JSON object per line and frame");
        CLI::Option* table = mParser->add_flag(
            "--table", mTable, "the frames as a CSV table, whatever lines are in use");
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
        if (!mRequest.spi.clock && !mRequest.spi.settings) {
            ThrowUsage("decode: give the clock line with --clock CH (or --settings)");
        }
        if (mFrames) mRequest.output.form = OutputForm::Frames;
        if (mJson) mRequest.output.form = OutputForm::Json;
        if (mTable) mRequest.output.form = OutputForm::Table;
        if (mRequest.output.target.empty()) ThrowUsage("decode: -o needs a file name");
        RefuseCaptureAsOutput("decode", mRequest.capture_path, mRequest.output.target);
        return RunDecode(mRequest, context);
    }

  private:
    DecodeRequest mRequest;
    bool mFrames = false;
    bool mJson = false;
    bool mTable = false;
};

}  // namespace

int RunDecode(const DecodeRequest& request, const AppContext& context) {
    DecodedCapture decoded(request, context);
    ProgressLine progress;
    std::optional<DecodeFigures> figures;
    if (!context.quiet) figures.emplace(decoded, true, progress, report::Gathering::Warnings);
    const host::Capture& capture = decoded.Capture();
    const FrameContext frames{capture.SampleRate(), capture.TriggerSample(),
                              decoded.Driver().LineInUse("MOSI"),
                              decoded.Driver().LineInUse("MISO"), decoded.Driver().BitsPerWord()};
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
    return kExitOk;
}

std::unique_ptr<Command> MakeDecodeCommand(CLI::App& program) {
    return std::make_unique<DecodeCommand>(program);
}

}  // namespace app
