// __line-names: a hidden command for the shell completion, which offers the lines of the
// capture given earlier on the command line: prints the capture's line names, one a line.
// Only the header is read; the samples are not waited for.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <string>

#include "app/cli/AppError.h"
#include "app/commands/Commands.h"
#include "app/decode/CaptureInput.h"
#include "app/terminal/Console.h"
#include "host/model/Capture.h"
#include "host/model/LineSelection.h"

namespace app {

namespace {

// A name that the shell could not take as one word of one line is left out.
bool Printable(const std::string& name) {
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
}

class LineNamesCommand : public Command {
  public:
    explicit LineNamesCommand(CLI::App& program) {
        mParser = program.add_subcommand(kLineNamesCommand, "print a capture's line names");
        mParser->group("");
        mParser->add_option("CAPTURE", mPath, "capture file")->required();
    }

    int Run(const AppContext& /*context*/) override {
        // Only the names are wanted: no line keeps anything of the samples.
        const CaptureInput input(mPath, CaptureFlags{}, true,
                                 [](const host::LineNames&, const std::string&) {
                                     return host::LineSelection{host::LineKeeping::Nothing, {}};
                                 });
        const host::Capture& capture = *input.Capture();
        std::string names;
        for (U32 line = 0; line < capture.LineCount(); ++line) {
            const std::string name = capture.LineName(line);
            if (Printable(name)) names += name + "\n";
        }
        WriteStandardOutput(names, "the line names");
        return kExitOk;
    }

  private:
    std::string mPath;
};

}  // namespace

std::unique_ptr<Command> MakeLineNamesCommand(CLI::App& program) {
    return std::make_unique<LineNamesCommand>(program);
}

}  // namespace app
