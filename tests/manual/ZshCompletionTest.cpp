// The zsh completion that the build writes, loaded by compinit in an interactive zsh on a
// pseudo-terminal; a line is typed with a Tab after it and the matches that the completion
// adds are read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ManualTestSupport.h"

namespace manualtest {
namespace {

using Matches = std::set<std::string>;

// Starts zsh without start-up files ($1 holds _quobe-spi), makes compadd also print each
// match it adds as "HIT:match", types the line $2 and a Tab, and prints the matches.
// The line is typed only once the line editor has started (it prints EDITING then): before
// that the terminal is still in line mode, where the ^U that follows would erase it.
constexpr const char* kDriver = R"zsh(
zmodload zsh/zpty || exit 3
zpty z zsh -f -i
zpty -w z "PROMPT=''; RPROMPT=''"
zpty -w z "fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w z 'compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi
  local -a hits; builtin compadd -A hits "$@"
  local h; for h in $hits; do builtin print -r -- "HIT:${IPREFIX}${h}"; done
}'
zpty -w z "bindkey '^I' complete-word"
zpty -w z "zle-line-init() { builtin print -rn -- 'EDI''TING' }; zle -N zle-line-init"
zpty -w z "print -r -- 'RE''ADY'"
zpty -r z out '*READY*'
zpty -r z out '*EDITING*'
zpty -n -w z "$2"$'\t'
zpty -w z $'\x15'"print -r -- 'DO''NE'"
zpty -r z out '*DONE*'
zpty -d z
print -r -- "${out//$'\r'/}" | grep -o 'HIT:.*' | cut -c5-
)zsh";

class ZshCompletion : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!FindProgram("zsh")) GTEST_SKIP() << "zsh is not installed";
        WriteCompletionFiles(mDir);
    }

    // The matches offered for the last word of `line`, as they would be inserted (quoted
    // for the shell); file names are given without the scratch directory, which zsh's
    // file completion keeps apart from the name.
    Matches Complete(const std::string& line) const {
        const std::string functions = std::filesystem::path(kZshCompletion).parent_path().string();
        const RunResult run =
            RunProgram(*FindProgram("zsh"), {"-f", "-c", kDriver, "zsh", functions, line});
        EXPECT_EQ(run.status, 0) << run.err;
        Matches matches;
        const std::string dir = mDir.Path() + "/";
        for (std::string match : test_support::Lines(run.out)) {
            if (const std::size_t at = match.find(dir); at != std::string::npos) {
                match.erase(at, dir.size());
            }
            if (!match.empty()) matches.insert(match);
        }
        return matches;
    }

    ScratchDir mDir;
};

TEST_F(ZshCompletion, CompletesTheCommandsThatHelpLists) {
    const std::vector<std::string> commands = ReadHelp("").commands;
    EXPECT_EQ(Complete("quobe-spi "), Matches(commands.begin(), commands.end()));
    EXPECT_EQ(Complete("quobe-spi dec"), Matches{"decode"});
    EXPECT_EQ(Complete("quobe-spi _"), Matches{});
}

TEST_F(ZshCompletion, CompletesTheOptionsThatHelpListsForEachCommand) {
    const HelpListing program = ReadHelp("");
    for (const std::string& command : program.commands) {
        const std::vector<std::string> options = ReadHelp(command).options;
        Matches expected(options.begin(), options.end());
        expected.insert(program.options.begin(), program.options.end());
        EXPECT_EQ(Complete("quobe-spi " + command + " -"), expected) << command;
    }
}

TEST_F(ZshCompletion, CompletesValues) {
    const std::string capture = mDir.File("capture.vcd");
    const std::vector<std::pair<std::string, Matches>> cases = {
        {"quobe-spi decode x.sr --base ", {"hex", "dec", "bin", "ascii"}},
        {"quobe-spi decode --base=b", {"--base=bin"}},
        {"quobe-spi info --format v", {"vcd"}},
        {"quobe-spi decode " + mDir.File("cap"), {"capture.vcd"}},
        {"quobe-spi decode --lsb-first " + mDir.File("cap"), {"capture.vcd"}},
        {"quobe-spi decode -o " + mDir.File("cap"), {"capture.vcd"}},
        {"quobe-spi decode --settings @" + mDir.File("spi"), {"@spi.settings"}},
        {kQuobeProgram + " decode " + kSample + " --clock ", {"MOSI", "MISO", "CLK", "CS"}},
        {kQuobeProgram + " view --bits 8 " + kSample + " --enable C", {"CLK", "CS"}},
        {kQuobeProgram + " decode " + capture + " --miso ", {"SCK", "CS\\#", "D\\(0\\)"}},
        {kQuobeProgram + " decode --clock ", {}},
    };
    for (const auto& [line, matches] : cases) EXPECT_EQ(Complete(line), matches) << line;
}

}  // namespace
}  // namespace manualtest
