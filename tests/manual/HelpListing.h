// What quobe-spi --help lists, read from the help text itself (not from the parser), so
// that the man page and the completion are checked against what a user sees.
#pragma once

#include <string>
#include <vector>

namespace manualtest {

struct HelpListing {
    std::vector<std::string> commands;  // the program's help only
    std::vector<std::string> options;   // every spelling: "-o", "--output"
};

// The listing of `quobe-spi [COMMAND] --help`; the program's own for an empty command.
HelpListing ReadHelp(const std::string& command);

// Where the build wrote the man page and the completions.
inline const std::string kManPage = QUOBE_MAN_PAGE;
inline const std::string kBashCompletion = QUOBE_BASH_COMPLETION;
inline const std::string kZshCompletion = QUOBE_ZSH_COMPLETION;

}  // namespace manualtest
