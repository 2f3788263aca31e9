// The line and mode flags that decode, simulate and settings share, and how they become
// the analyzer's settings.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/decode/SettingsDriver.h"
#include "host/types/AnalyzerTypes.h"

namespace CLI {
class App;
}

namespace app {

struct SpiFlags {
    std::optional<std::string> mosi;
    std::optional<std::string> miso;
    std::optional<std::string> clock;
    std::optional<std::string> enable;
    std::optional<S64> cpol;
    std::optional<S64> cpha;
    std::optional<S64> bits;
    bool lsb_first = false;
    bool enable_active_high = false;
    // A settings string, or "@FILE" to read it from a file; excludes the other flags.
    std::optional<std::string> settings;

    // Whether any line or mode flag was given.
    bool AnyDialogFlag() const;
};

// Adds the flags to `command`; `line_help` says what CH is for this command.
void AddSpiFlags(CLI::App& command, SpiFlags& flags, bool with_settings_string,
                 const std::string& line_help);

// Turns a line flag's value into a line index; nullopt selects None.
using LineLookup =
    std::function<std::optional<U32>(const std::string& flag, const std::string& value)>;

// The dialog picks that the flags ask for; a line flag that is absent selects None.
DialogChoice MakeDialogChoice(const SpiFlags& flags, const LineLookup& lookup);

// Sets the analyzer's settings from the flags, or from --settings when it is given.
void ConfigureAnalyzer(SettingsDriver& driver, const SpiFlags& flags, const LineLookup& lookup,
                       const LineRange& lines);

// The text of --settings: the value itself, or the content of the file after '@' with
// surrounding white space removed. A file holds at most 64 KiB and no NUL byte.
std::string ReadSettingsText(const std::string& value);

}  // namespace app
