// The bash completion that the build writes, sourced in a bash child and asked as bash asks
// it: COMP_WORDS and COMP_CWORD set, _quobe_spi called, COMPREPLY read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ManualTestSupport.h"

namespace manualtest {
namespace {

using Words = std::vector<std::string>;

// Sources the completion ($1) and completes the last of the words that follow.
constexpr const char* kDriver = R"sh(
source "$1" || exit 3
shift
complete -p quobe-spi > /dev/null || exit 4
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMPREPLY=()
_quobe_spi || exit 5
printf '%s\n' "${COMPREPLY[@]}"
)sh";

class BashCompletion : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!FindProgram("bash")) GTEST_SKIP() << "bash is not installed";
        WriteCompletionFiles(mDir);
    }

    // The completions of the last word, in the order given.
    static Words Complete(const Words& words) {
        Words args{"--norc", "--noprofile", "-c", kDriver, "bash", kBashCompletion};
        args.insert(args.end(), words.begin(), words.end());
        const RunResult run = RunProgram(*FindProgram("bash"), args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        Words replies = test_support::Lines(run.out);
        if (replies == Words{""}) replies.clear();
        return replies;
    }

    static std::set<std::string> Set(const Words& words) { return {words.begin(), words.end()}; }

    ScratchDir mDir;
};

TEST_F(BashCompletion, CompletesTheCommandsThatHelpLists) {
    EXPECT_EQ(Complete({"quobe-spi", "dec"}), Words{"decode"});
    EXPECT_EQ(Complete({"quobe-spi", ""}), ReadHelp("").commands);
    // Hidden commands are not offered.
    EXPECT_EQ(Complete({"quobe-spi", "_"}), Words{});
    // The program's own options, with their values, come before the command.
    EXPECT_EQ(Complete({"quobe-spi", "--plugin", mDir.File("x.so"), "vi"}), Words{"view"});
}

TEST_F(BashCompletion, CompletesTheOptionsThatHelpListsForEachCommand) {
    const HelpListing program = ReadHelp("");
    EXPECT_EQ(Set(Complete({"quobe-spi", "-"})), Set(program.options));
    for (const std::string& command : program.commands) {
        std::set<std::string> expected = Set(ReadHelp(command).options);
        expected.insert(program.options.begin(), program.options.end());
        EXPECT_EQ(Set(Complete({"quobe-spi", command, "-"})), expected) << command;
    }
    EXPECT_EQ(Complete({"quobe-spi", "decode", "--cp"}), (Words{"--cpol", "--cpha"}));
}

TEST_F(BashCompletion, CompletesTheChoicesOfAValue) {
    const std::vector<std::pair<Words, Words>> cases = {
        {{"quobe-spi", "decode", "x.sr", "--base", ""}, {"hex", "dec", "bin", "ascii"}},
        {{"quobe-spi", "decode", "x.sr", "--base", "b"}, {"bin"}},
        // --base=VALUE, which bash splits at the '='.
        {{"quobe-spi", "decode", "--base", "=", "a"}, {"ascii"}},
        {{"quobe-spi", "decode", "--base", "="}, {"hex", "dec", "bin", "ascii"}},
        {{"quobe-spi", "view", "--cpol", ""}, {"0", "1"}},
        {{"quobe-spi", "info", "--format", "v"}, {"vcd"}},
        // A value that is a number: nothing to offer, and no option in its place.
        {{"quobe-spi", "decode", "--bits", ""}, {}},
        {{"quobe-spi", "simulate", "--rate", "-"}, {}},
    };
    for (const auto& [words, replies] : cases) {
        EXPECT_EQ(Complete(words), replies) << words[words.size() - 2] << " " << words.back();
    }
}

TEST_F(BashCompletion, CompletesFileNamesForCapturesAndFiles) {
    const std::string capture = mDir.File("capture.vcd");
    const std::vector<std::pair<Words, Words>> cases = {
        {{"quobe-spi", "decode", mDir.File("cap")}, {capture}},
        // An option's value is not taken for the capture, nor a flag's next word for its value.
        {{"quobe-spi", "info", "--format", "vcd", mDir.File("cap")}, {capture}},
        {{"quobe-spi", "decode", "--lsb-first", mDir.File("cap")}, {capture}},
        {{"quobe-spi", "decode", "-o", mDir.File("cap")}, {capture}},
        {{"quobe-spi", "--plugin", mDir.File("cap")}, {capture}},
        {{"quobe-spi", "decode", "--settings", std::string("@") + mDir.File("spi")},
         {std::string("@") + mDir.File("spi.settings")}},
        {{"quobe-spi", "decode", "--settings", mDir.File("spi")}, {}},
        // The capture is given: what follows are options.
        {{"quobe-spi", "info", capture, mDir.File("cap")}, {}},
        // Commands without a positional argument take no file there.
        {{"quobe-spi", "settings", mDir.File("cap")}, {}},
    };
    for (const auto& [words, replies] : cases) {
        EXPECT_EQ(Complete(words), replies) << words[1] << " " << words.back();
    }
    const Words after_capture = Complete({"quobe-spi", "decode", capture, ""});
    EXPECT_NE(std::find(after_capture.begin(), after_capture.end(), "--clock"),
              after_capture.end());
}

// The line names come from the program named first on the line, asked about the capture
// given before the line option.
TEST_F(BashCompletion, CompletesLineNamesFromTheCapture) {
    const std::string vcd = mDir.File("capture.vcd");
    const std::vector<std::pair<Words, Words>> cases = {
        {{kQuobeProgram, "decode", kSample, "--clock", ""}, {"MOSI", "MISO", "CLK", "CS"}},
        {{kQuobeProgram, "view", "--bits", "8", kSample, "--enable", "C"}, {"CLK", "CS"}},
        {{kQuobeProgram, "decode", "--base", "=", "hex", kSample, "--mosi", "MI"}, {"MISO"}},
        // A name that the shell would split or read otherwise comes quoted.
        {{kQuobeProgram, "decode", vcd, "--miso", ""}, {"SCK", "CS#", "D\\(0\\)"}},
        // No capture yet, one that is not there, and one whose format needs a full read.
        {{kQuobeProgram, "decode", "--clock", ""}, {}},
        {{kQuobeProgram, "decode", mDir.File("missing.sr"), "--clock", ""}, {}},
        {{kQuobeProgram, "decode", mDir.File("sample.raw"), "--clock", ""}, {}},
    };
    for (const auto& [words, replies] : cases) {
        EXPECT_EQ(Complete(words), replies) << words[2] << " " << words.back();
    }
}

}  // namespace
}  // namespace manualtest
