// settings: prints the settings string of the given lines and mode, as the analyzer saves
// it; decode --settings and simulate --settings take it back. Without flags it prints the
// analyzer's defaults.
#include <CLI/CLI.hpp>

#include "app/cli/AppError.h"
#include "app/commands/Commands.h"
#include "app/decode/LineResolver.h"
#include "app/decode/PluginLoader.h"
#include "app/decode/SettingsDriver.h"
#include "app/decode/SpiOptions.h"
#include "app/terminal/Console.h"
#include "host/run/Session.h"
#include "host/sdk/Analyzer.h"

namespace app {

namespace {

std::optional<U32> IndexedLine(const std::string& flag, const std::string& value) {
    return ParseLineIndex(flag, value, UNDEFINED_CHANNEL_INDEX);
}

class SettingsCommand : public Command {
  public:
    explicit SettingsCommand(CLI::App& program) {
        mParser = program.add_subcommand("settings",
                                         "Print the settings string for the given lines and mode");
        AddSpiFlags(*mParser, mFlags, false,
                    "required with any other flag; CH is a line's 0-based index");
    }

    int Run(const AppContext& context) override {
        if (mFlags.AnyDialogFlag() && !mFlags.clock) {
            ThrowUsage("settings: give the clock line with --clock INDEX");
        }
        const PluginLibrary plugin(LocatePlugin(context.plugin_path));
        const AnalyzerHandle analyzer = plugin.CreateAnalyzer();
        host::Session session(*analyzer);
        SettingsDriver driver(session.Settings());
        if (mFlags.AnyDialogFlag()) driver.Apply(MakeDialogChoice(mFlags, IndexedLine));
        WriteStandardOutput(driver.Save() + "\n", "the settings string");
        return kExitOk;
    }

  private:
    SpiFlags mFlags;
};

}  // namespace

std::unique_ptr<Command> MakeSettingsCommand(CLI::App& program) {
    return std::make_unique<SettingsCommand>(program);
}

}  // namespace app
