// What the argument parser refused, in the program's words and with the fix:
//   quobe-spi decod           -> unknown command "decod" (did you mean decode?); give one of ...
//   quobe-spi inspect --help  -> unknown command "inspect"; give one of ... (not the help)
//   quobe-spi decode x --rat 9 -> decode: unknown option --rat (did you mean --rate?); see
//                                quobe-spi decode --help
#pragma once

#include <string>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace app {

// Whether the parser's error is a call for help that should be answered with the help; a
// call for help among arguments that the parser could not place is an error instead.
bool IsPlainHelp(const CLI::App& program, const CLI::ParseError& error);

// The message of a usage error for `error`, thrown while `program` parsed.
std::string UsageMessage(const CLI::App& program, const CLI::ParseError& error);

// For a line without a command: "give a command: decode, view, ... or demo (see --help)",
// the commands that the help lists.
std::string MissingCommandMessage(const CLI::App& program);

}  // namespace app
