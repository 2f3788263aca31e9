// What the man page and completion tests share: what quobe-spi --help lists, read from the
// help text itself (not from the parser), so that the files are checked against what a
// user sees; where the build wrote them; the files that the completions complete.
#pragma once

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Files.h"
#include "tests/support/Paths.h"
#include "tests/support/ScratchDir.h"

namespace manualtest {

// The support library's pieces under the names the tests use.
using test_support::FindProgram;
using test_support::kQuobeProgram;
using test_support::kSample;
using test_support::ReadFile;
using test_support::RunProgram;
using test_support::RunResult;
using test_support::ScratchDir;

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

// Writes into `dir`: capture.vcd, whose line names are SCK, CS# and D(0) (the last two
// need quoting in a shell), spi.settings, and sample.raw, the bundled sample under a name
// that does not say its format.
void WriteCompletionFiles(const test_support::ScratchDir& dir);

}  // namespace manualtest
