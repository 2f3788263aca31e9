#include "app/cli/UsageMessage.h"

#include <CLI/CLI.hpp>
#include <string_view>
#include <vector>

#include "app/cli/ListText.h"
#include "app/cli/NearestNames.h"

namespace app {

namespace {

// The command that the user chose, or null.
const CLI::App* ChosenCommand(const CLI::App& program) {
    const std::vector<CLI::App*> chosen = program.get_subcommands();
    return chosen.empty() ? nullptr : chosen.back();
}

std::string HelpHint(const CLI::App* command) {
    return "see quobe-spi " + (command != nullptr ? command->get_name() + " " : "") + "--help";
}

// " (did you mean decode?)" or "".
std::string Suggestion(const std::string& typed, const std::vector<std::string>& names) {
    const std::vector<std::string> nearest = NearestNames(typed, names);
    if (nearest.empty()) return "";
    return " (did you mean " + ListText(nearest, "or") + "?)";
}

// The commands that help lists; hidden ones (of no group) are for the build and the shell.
std::vector<std::string> CommandNames(const CLI::App& program) {
    std::vector<std::string> names;
    for (const CLI::App* command : program.get_subcommands({})) {
        if (!command->get_group().empty()) names.push_back(command->get_name());
    }
    return names;
}

// The long names of the options of `command` and of the program, which it falls through to.
std::vector<std::string> OptionNames(const CLI::App& program, const CLI::App* command) {
    std::vector<std::string> names;
    for (const CLI::App* app : {command, &program}) {
        if (app == nullptr) continue;
        for (const CLI::Option* option : app->get_options()) {
            for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
        }
    }
    return names;
}

std::string ExtraArgumentMessage(const CLI::App& program, const std::string& extra) {
    const CLI::App* command = ChosenCommand(program);
    const std::string prefix = command != nullptr ? command->get_name() + ": " : "";
    if (extra.starts_with('-')) {
        const std::string option = extra.substr(0, extra.find('='));
        return prefix + "unknown option " + option +
               Suggestion(option, OptionNames(program, command)) + "; " + HelpHint(command);
    }
    if (command == nullptr) {
        const std::vector<std::string> commands = CommandNames(program);
        return "unknown command \"" + extra + "\"" + Suggestion(extra, commands) +
               "; give one of " + ListText(commands, "or");
    }
    return prefix + "unexpected argument \"" + extra + "\"; " + HelpHint(command);
}

// The parser's count errors read "--bits: At Most 1 required but received 2" and
// "--clock: 1 required CH missing"; said here as "--bits is given more than once" and
// "--clock needs a value (CH)".
std::string CountMessage(const CLI::App* command, const std::string& what) {
    const std::size_t colon = what.find(": ");
    if (colon == std::string::npos || !what.starts_with('-')) return what;
    const std::string option = what.substr(0, colon);
    const std::string rest = what.substr(colon + 2);
    constexpr std::string_view kMissing = " missing";
    if (rest.find("received") != std::string::npos) {
        return option + " is given more than once; give it once";
    }
    if (rest.ends_with(kMissing)) {
        const std::size_t type_start = rest.find(' ', rest.find("required"));
        std::string type =
            rest.substr(type_start + 1, rest.size() - kMissing.size() - type_start - 1);
        return option + " needs a value" + (type.empty() ? "" : " (" + type + ")") + "; " +
               HelpHint(command);
    }
    return what;
}

}  // namespace

bool IsPlainHelp(const CLI::App& program, const CLI::ParseError& error) {
    return error.get_exit_code() == 0 && program.remaining(true).empty();
}

std::string UsageMessage(const CLI::App& program, const CLI::ParseError& error) {
    const std::vector<std::string> extras = program.remaining(true);
    if (!extras.empty()) return ExtraArgumentMessage(program, extras.front());
    // Values refused by a check already say what is wrong and what is expected.
    if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) return error.what();
    const CLI::App* command = ChosenCommand(program);
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        return (command != nullptr ? command->get_name() + ": " : "") +
               CountMessage(command, error.what());
    }
    return (command != nullptr ? command->get_name() + ": " : "") + error.what() + "; " +
           HelpHint(command);
}

std::string MissingCommandMessage(const CLI::App& program) {
    return "give a command: " + ListText(CommandNames(program), "or") + " (see --help)";
}

}  // namespace app
