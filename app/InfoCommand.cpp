// info: what a capture file holds: its lines with their edges, sample rate, sample count
// and duration. Needs no plug-in.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "app/AppError.h"
#include "app/CaptureInput.h"
#include "app/Commands.h"
#include "app/Progress.h"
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
        std::string text =
            "file         " + (mPath == "-" ? std::string("standard input") : mPath) + "\n";
        text += capture::FormatCaptureInfo(capture::SummarizeCapture(*input.Capture()));
        if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
            ThrowFailure("standard output: cannot write the capture's summary");
        }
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
