// The command line itself: help, version and usage errors.
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>

#include "AppTestSupport.h"
#include "Expectations.h"
#include "tests/support/CaseName.h"

namespace apptest {
namespace {

// The parameter is the command whose help is asked for; an empty string stands for the program
// itself.
class AppCommandHelp : public ::testing::TestWithParam<std::string> {};

TEST_P(AppCommandHelp, PrintsUsageOnStandardOutput) {
    std::vector<std::string> args;
    // An empty string must not be passed on, as the program would receive it as an argument of its
    // own. The program's help is asked for with --help alone.
    if (!GetParam().empty()) args.push_back(GetParam());
    args.push_back("--help");
    const RunResult result = RunQuobe(args);
    EXPECT_TRUE(Succeeds(result));
    // For decode this gives "Usage: quobe-spi decode"; for the empty parameter it is "Usage:
    // quobe-spi" with nothing after it.
    const std::string usage = "Usage: quobe-spi" + (GetParam().empty() ? "" : " " + GetParam());
    EXPECT_NE(result.out.find(usage), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, AppCommandHelp,
                         ::testing::Values("", "decode", "simulate", "settings", "info", "demo"),
                         [](const auto& test) {
                             // GoogleTest does not accept an empty test name, so the empty
                             // parameter is shown as "program". The other parameters serve as
                             // names unchanged.
                             return test.param.empty() ? std::string("program") : test.param;
                         });

TEST(AppCommandLine, VersionNamesTheProgramAndTheAnalyzer) {
    const RunResult result = RunQuobe({"--version"});
    EXPECT_TRUE(Succeeds(result));
    // The whole output is compared, including the final newline. The version is a string literal
    // from the build, joined to its neighbours when the test is compiled.
    EXPECT_EQ(result.out,
              "quobe-spi " QUOBE_PROJECT_VERSION "\nanalyzer: Quobe's SPI Analyzer (1)\n");
}

// Help, version and the short texts fail as every output does when they cannot be written.
TEST(AppCommandLine, TextsThatCannotBeWrittenFailWithTheReason) {
    RunOptions full;
    // On Linux /dev/full opens normally and refuses each write with "No space left on device". The
    // failure therefore comes only when the text is written or flushed, which a program that
    // ignores the result of its output would miss.
    full.stdout_path = "/dev/full";
    // Each entry pairs a command line with the message it must end in. The texts are short enough
    // to sit in an output buffer, so the error may not show before the final flush.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--help"}, "standard output: cannot write the help: No space left on device"},
        {{"decode", "--help"}, "standard output: cannot write the help: No space left on device"},
        {{"--version"}, "standard output: cannot write the version: No space left on device"},
        {{"settings"},
         "standard output: cannot write the settings string: No space left on device"},
        {{"info", QUOBE_SOURCE_DIR "/examples/reader-session.sr"},
         "standard output: cannot write the capture's summary: No space left on device"},
        {{"demo"}, "standard output: No space left on device"},
    };
    for (const auto& [args, message] : cases) {
        EXPECT_TRUE(FailsWith(RunQuobe(args, full), 1, message)) << args.front();
    }
}

// A closed pipe (`| head` after head has ended) ends the program by SIGPIPE without a
// message, even when the parent left SIGPIPE ignored, as this test does.
TEST(AppCommandLine, AClosedPipeEndsTheProgramQuietly) {
    RunOptions closed;
    closed.closed_stdout = true;
    // An ignored signal stays ignored in a child process across exec. The child thus starts with
    // SIGPIPE ignored, and unless it restores the default action its write would return an error
    // and it would live on to report it. The old handler is kept so that later tests in this
    // process find it again.
    void (*saved)(int) = std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> decode{"decode", kSample};
    decode.insert(decode.end(), kSampleFlags.begin(), kSampleFlags.end());
    // Two short texts and a full decode, so that the rule is checked for the fixed texts as well
    // as for the output of a capture.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"settings"}, decode}) {
        const RunResult result = RunQuobe(args, closed);
        // Death by a signal is reported as 128 plus its number, as shells do: SIGPIPE is 13 on
        // Linux, which gives 141. The checks in this loop are EXPECT and not ASSERT, because an
        // early return would skip restoring the handler below.
        EXPECT_EQ(result.status, 128 + SIGPIPE) << args.front() << ": " << result.err;
        EXPECT_EQ(result.err, "") << args.front();
    }
    std::signal(SIGPIPE, saved);
}

// A command line that must be refused. `fragment` is the text looked for in the error, often just
// the name of the option at fault, so the wording around it can change without touching the case.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* fragment;
};

// Cases show by name in test listings.
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class AppUsageError : public ::testing::TestWithParam<UsageCase> {};

// Every case must end with status 2, which keeps a wrong command line apart from status 1, used
// when a file cannot be read or an output cannot be written.
TEST_P(AppUsageError, IsOneLineWithStatus2) {
    EXPECT_TRUE(FailsWith(RunQuobe(GetParam().args), 2, GetParam().fragment));
}

// Number cases sit just outside their range: 0 and 65 for a width of 1 to 64, 9 for a unit size of
// 1 to 8. The rate may be 4294967295, but a line index must stay below that value. Both bad rates
// are given with a session, which refuses any rate; the expected message is about the number, so
// its form is judged first. The settings command has no capture to look names up in, so it takes
// indexes only. A surplus argument wins over a --help that follows it.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppUsageError,
    ::testing::Values(
        UsageCase{"NoCommand",
                  {},
                  "give a command: decode, view, serve, summary, simulate, settings, info, devices or "
                  "demo (see --help)"},
        UsageCase{"UnknownCommand",
                  {"transmogrify"},
                  "unknown command \"transmogrify\"; give one of decode, view, serve, summary, "
                  "simulate, settings, info, devices or demo"},
        UsageCase{"MistypedCommand", {"decod"}, "unknown command \"decod\" (did you mean decode?)"},
        // Not the program's help with status 0.
        UsageCase{"HelpOfAnUnknownCommand", {"inspect", "--help"}, "unknown command \"inspect\""},
        UsageCase{"HelpAfterAnExtraArgument",
                  {"decode", kRealSession, "surplus", "--help"},
                  "decode: unexpected argument \"surplus\"; see quobe-spi decode --help"},
        UsageCase{
            "MistypedOption",
            {"decode", kRealSession, "--clock", "CLK", "--rat", "9"},
            "decode: unknown option --rat (did you mean --rate?); see quobe-spi decode --help"},
        UsageCase{
            "UnknownOption", {"decode", kRealSession, "--clock", "CLK", "--speed", "9"}, "--speed"},
        UsageCase{"DecodeWithoutCapture", {"decode", "--clock", "CLK"}, "CAPTURE"},
        UsageCase{"DecodeWithoutClock", {"decode", kRealSession, "--mosi", "MOSI"}, "--clock"},
        UsageCase{
            "FramesAndJson",
            {"decode", kRealSession, "--clock", "CLK", "--mosi", "MOSI", "--frames", "--json"},
            "--json"},
        // The choices are listed, without the parser's own notation of them.
        UsageCase{"UnknownBase",
                  {"decode", kRealSession, "--clock", "CLK", "--mosi", "MOSI", "--base", "oct"},
                  "--base: \"oct\" is not offered; the number base is hex, dec, bin or ascii"},
        UsageCase{"UnknownFormat",
                  {"decode", kRealSession, "--clock", "CLK", "--mosi", "MOSI", "--format", "zip"},
                  "--format: \"zip\" is not offered; the capture format is sr, vcd or raw"},
        UsageCase{"WordWidthOutsideTheList",
                  {"decode", kRealSession, "--clock", "CLK", "--mosi", "MOSI", "--bits", "65"},
                  "--bits: 65 is out of range; the word width is a whole number from 1 to 64"},
        UsageCase{"WordWidthZero",
                  {"settings", "--clock", "2", "--mosi", "1", "--bits", "0"},
                  "--bits: 0 is out of range; the word width is a whole number from 1 to 64"},
        UsageCase{"ClockPolarityOutsideTheList",
                  {"decode", kRealSession, "--clock", "CLK", "--mosi", "MOSI", "--cpol", "2"},
                  "--cpol: 2 is out of range; the clock polarity is 0 or 1"},
        // What could not be converted is named, with what was expected.
        UsageCase{"NotANumber",
                  {"decode", kRealSession, "--clock", "CLK", "--mosi", "MOSI", "--cpha", "one"},
                  "--cpha: \"one\" is not a number; the clock phase is 0 or 1"},
        UsageCase{"RateNotANumber",
                  {"decode", kRealSession, "--clock", "CLK", "--mosi", "MOSI", "--rate", "fast"},
                  "--rate: \"fast\" is not a number; the sample rate is a whole number from 1 "
                  "to 4294967295"},
        UsageCase{"RateNotWhole",
                  {"decode", kRealSession, "--clock", "CLK", "--mosi", "MOSI", "--rate", "1.5"},
                  "--rate: 1.5 is not a whole number"},
        UsageCase{"UnitsizeOutOfRange",
                  {"decode", kRealSession, "--clock", "CLK", "--mosi", "MOSI", "--unitsize", "9"},
                  "--unitsize: 9 is out of range; the unit size is a whole number from 1 to 8"},
        // Counts of an option in the program's words, not the parser's.
        UsageCase{"OptionGivenTwice",
                  {"decode", kRealSession, "--clock", "CLK", "--bits", "8", "--bits", "9"},
                  "decode: --bits is given more than once; give it once"},
        UsageCase{"OptionWithoutValue",
                  {"decode", kRealSession, "--clock"},
                  "decode: --clock needs a value (CH); see quobe-spi decode --help"},
        UsageCase{"SimulateWithoutOutput", {"simulate"}, "--output"},
        UsageCase{"SettingsLineByName",
                  {"settings", "--clock", "CLK", "--mosi", "2"},
                  "--clock CLK: give the line's 0-based index"},
        UsageCase{"SettingsLineIndexPast32Bits",
                  {"settings", "--clock", "99999999999", "--mosi", "2"},
                  "--clock 99999999999: the line index must be below 4294967295"},
        UsageCase{"SettingsWithoutClock", {"settings", "--mosi", "2"}, "--clock"}),
    test_support::CaseName());

}  // namespace
}  // namespace apptest
