// __manual: a hidden command that the build runs to write the man page and the shell
// completions from the parser's own commands and options, so that they list what --help
// lists. The man page's prose comes from its template (manual/quobe-spi.1.in).
//   quobe-spi __manual man --template manual/quobe-spi.1.in -o quobe-spi.1
//   quobe-spi __manual bash -o quobe-spi
//   quobe-spi __manual zsh -o _quobe-spi
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/cli/AppError.h"
#include "app/cli/OptionChecks.h"
#include "app/commands/Commands.h"
#include "app/output/OutputRefusals.h"
#include "capture/AtomicOutput.h"
#include "capture/CaptureError.h"
#include "manual/BashCompletion.h"
#include "manual/CommandTree.h"
#include "manual/ManPage.h"
#include "manual/ZshCompletion.h"

#ifndef QUOBE_VERSION
#define QUOBE_VERSION "unknown"
#endif

namespace app {

namespace {

enum class ManualForm { Man, Bash, Zsh };

const std::vector<std::pair<std::string, ManualForm>> kManualForms = {
    {"man", ManualForm::Man},
    {"bash", ManualForm::Bash},
    {"zsh", ManualForm::Zsh},
};

std::string ReadTemplate(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) ThrowFailure(path + ": " + std::strerror(errno));
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) ThrowFailure(path + ": cannot read the page template");
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    try {
        capture::AtomicOutput output(path, false);
        output.Write(text.data(), text.size());
        output.Commit();
    } catch (const capture::CaptureError& e) {
        ThrowFailure(path + ": " + e.what());
    }
}

class ManualCommand : public Command {
  public:
    explicit ManualCommand(CLI::App& program) : mProgram(program) {
        // No group: left out of help, of the man page and of the completion.
        mParser = program.add_subcommand("__manual", "write the man page or a shell completion");
        mParser->group("");
        mParser->add_option("FORM", mForm, "what to write")
            ->transform(ChoiceOption(kManualForms, "the form"))
            ->type_name("man|bash|zsh")
            ->required();
        mParser->add_option("--template", mTemplate, "the man page's template");
        mParser->add_option("-o,--output", mOutput, "the file to write")->required();
    }

    int Run(const AppContext& /*context*/) override {
        std::vector<ReadFile> reads;
        if (!mTemplate.empty()) reads.push_back({mTemplate, "the page's template"});
        RefuseOutput("__manual", mOutput, reads);
        const manual::CommandDoc program = manual::DescribeCommand(mProgram);
        std::string text;
        if (mForm == ManualForm::Man) {
            if (mTemplate.empty()) ThrowUsage("__manual man: give the page's --template");
            try {
                text = manual::WriteManPage(program, ReadTemplate(mTemplate), QUOBE_VERSION);
            } catch (const manual::TemplateError& e) {
                ThrowUsage(mTemplate + ": " + e.what());
            }
        } else if (mForm == ManualForm::Bash) {
            text = manual::WriteBashCompletion(program, {kLineNamesCommand});
        } else {
            text = manual::WriteZshCompletion(program, {kLineNamesCommand});
        }
        WriteFile(mOutput, text);
        return kExitOk;
    }

  private:
    const CLI::App& mProgram;
    ManualForm mForm = ManualForm::Man;
    std::string mTemplate;
    std::string mOutput;
};

}  // namespace

std::unique_ptr<Command> MakeManualCommand(CLI::App& program) {
    return std::make_unique<ManualCommand>(program);
}

}  // namespace app
