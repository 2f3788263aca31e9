// The commands and options of a program as its command-line parser holds them, in plain
// data: what the man page and the shell completions are written from, so that they say
// what --help says. Hidden commands and options (those of no help group) are left out.
//
//   const manual::CommandDoc program = manual::DescribeCommand(parser);
//   for (const manual::CommandDoc& command : program.commands) ... command.name ...
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace manual {

struct OptionDoc {
    std::vector<std::string> short_names;  // "o" for -o
    std::vector<std::string> long_names;   // "output" for --output
    // The value's form as help shows it ("FILE", "hex|dec|bin|ascii"); empty for a flag.
    std::string type_name;
    std::string description;
    std::string group;
    bool takes_value = false;
    bool required = false;
    // The options that cannot be given with this one, by their names ("--json").
    std::vector<std::string> excludes;
};

struct PositionalDoc {
    std::string name;  // "CAPTURE"
    std::string description;
    bool required = false;
};

struct CommandDoc {
    std::string name;
    std::string description;
    std::vector<PositionalDoc> positionals;
    // In the order that help lists them; help prints them by group in the order that each
    // group first appears.
    std::vector<OptionDoc> options;
    std::vector<CommandDoc> commands;
};

CommandDoc DescribeCommand(const CLI::App& command);

// "-o, --output" or "--json".
std::string SpelledNames(const OptionDoc& option);

// Every spelling of the option: "-o", "--output".
std::vector<std::string> OptionWords(const OptionDoc& option);

// The options that `command` accepts: its own, then those of the program that it does not
// spell itself, since the program's own options may follow any command; for a null
// command, the program's alone.
std::vector<const OptionDoc*> AcceptedOptions(const CommandDoc* command, const CommandDoc& program);

// The groups of `options` in the order that each first appears.
std::vector<std::string> GroupsInOrder(const std::vector<OptionDoc>& options);

}  // namespace manual
