// The commands of quobe-spi. Each registers its subcommand and flags with the parser and
// runs when the user chose it.
#pragma once

#include <memory>

#include "app/decode/AppContext.h"

namespace CLI {
class App;
}

namespace app {

class Command {
  public:
    virtual ~Command() = default;
    // The subcommand in the parser; parsed() tells whether the user chose it.
    CLI::App& Parser() const { return *mParser; }
    // The exit status.
    virtual int Run(const AppContext& context) = 0;

  protected:
    CLI::App* mParser = nullptr;
};

std::unique_ptr<Command> MakeDecodeCommand(CLI::App& program);
std::unique_ptr<Command> MakeSimulateCommand(CLI::App& program);
std::unique_ptr<Command> MakeSettingsCommand(CLI::App& program);
std::unique_ptr<Command> MakeInfoCommand(CLI::App& program);
std::unique_ptr<Command> MakeDemoCommand(CLI::App& program);
std::unique_ptr<Command> MakeViewCommand(CLI::App& program);
std::unique_ptr<Command> MakeServeCommand(CLI::App& program);
std::unique_ptr<Command> MakeSummaryCommand(CLI::App& program);
std::unique_ptr<Command> MakeDevicesCommand(CLI::App& program);

// Hidden commands, for the build and the shell completion: the man page and completion
// writer, and the query of a capture's line names.
inline constexpr const char* kLineNamesCommand = "__line-names";
std::unique_ptr<Command> MakeManualCommand(CLI::App& program);
std::unique_ptr<Command> MakeLineNamesCommand(CLI::App& program);

}  // namespace app
