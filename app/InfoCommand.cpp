// info: what a capture file holds: its lines with their edges, sample rate, sample count
// and duration. Needs no plug-in.
#include <CLI/CLI.hpp>

#include "app/AppError.h"
#include "app/CaptureInput.h"
#include "app/Commands.h"
#include "app/Console.h"
#include "app/Progress.h"
#include "app/TerminalText.h"
#include "capture/CaptureInfo.h"
#include "capture/CaptureReader.h"

namespace app {

namespace {

class InfoCommand : public Command {
  public:
    explicit InfoCommand(CLI::App& program) {
        mParser = program.add_subcommand(
            "info", "Show a capture's lines, sample rate, length and edges per line");
        mParser->add_option("CAPTURE", mPath, "capture file, or - for standard input")
            ->type_name("")
            ->required();
        AddCaptureFlags(*mParser, mFlags);
    }

    int Run(const AppContext& /*context*/) override {
        CaptureInput input(mPath, mFlags);
        ProgressLine progress;
        input.WaitUntilRead(progress);
        // Names come from the capture and may hold anything; they are shown escaped, and
        // the columns are laid out for the escaped form.
        capture::CaptureSummary summary = capture::SummarizeCapture(*input.Capture());
        for (capture::LineSummary& line : summary.lines) line.name = TerminalText(line.name);
        const std::string file = mPath == "-" ? std::string("standard input") : mPath;
        WriteStandardOutput(
            "file         " + TerminalText(file) + "\n" + capture::FormatCaptureInfo(summary),
            "the capture's summary");
        return kExitOk;
    }

  private:
    std::string mPath;
    CaptureFlags mFlags;
};

}  // namespace

std::unique_ptr<Command> MakeInfoCommand(CLI::App& program) {
    return std::make_unique<InfoCommand>(program);
}

}  // namespace app
