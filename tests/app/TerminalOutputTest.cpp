// quobe-spi on a terminal, as a user sees it: every line of the output stays on the screen
// (one line feed follows the last byte of an output that ends without one), the progress
// line is drawn on standard error only while the output goes elsewhere and is gone when the
// output ends, and output that comes live to the terminal has no progress text in it.
// Files and pipes get the exact bytes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/CaseName.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Files.h"
#include "tests/support/Paths.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/Terminal.h"

namespace apptest {
namespace {

using test_support::kQuobeProgram;
using test_support::kSample;
using test_support::kSampleFlags;

const std::string kWorked = QUOBE_APP_FIXTURES "/worked-example.vcd";
const std::vector<std::string> kWorkedFlags{"--clock",  "SCK", "--mosi", "MOSI",
                                            "--enable", "CS",  "--bits", "2"};

std::vector<std::string> With(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

struct TerminalCase {
    std::string name;
    std::vector<std::string> args;  // after the program's name; CAPTURE as given
    bool live = false;              // the capture comes on standard input ("-")
    bool to_file = false;           // standard output goes to a file, not the terminal
};

void PrintTo(const TerminalCase& c, std::ostream* os) {
    *os << c.name;
}

class OnATerminal : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(OnATerminal, EveryLineOfTheOutputStaysAndNoProgressIsLeft) {
    const TerminalCase& c = GetParam();
    // What the output is, as a pipe gets it.
    test_support::RunOptions piped;
    if (c.live) piped.input = test_support::ReadFile(kWorked);
    const test_support::RunResult expected = test_support::RunQuobe(c.args, piped);
    ASSERT_EQ(expected.status, 0) << expected.err;
    ASSERT_FALSE(expected.out.empty());

    test_support::ScratchDir dir;
    test_support::TerminalOptions options;
    if (c.live) options.input = piped.input;
    if (c.to_file) options.stdout_path = dir.File("out.txt");
    const test_support::TerminalRun run =
        test_support::RunOnTerminal(kQuobeProgram, c.args, options);
    ASSERT_EQ(run.status, 0) << run.bytes;

    // The screen holds the output's lines, then the warnings, and the cursor on an empty
    // line: nothing of a progress line is left, and the output's last line is there.
    std::string shown = c.to_file ? std::string() : expected.out;
    if (!shown.empty() && shown.back() != '\n') shown += '\n';
    shown += expected.err;
    EXPECT_EQ(test_support::ScreenLines(run.bytes), test_support::ScreenLines(shown));
    if (c.to_file) {
        EXPECT_EQ(test_support::ReadFile(dir.File("out.txt")), expected.out);
    } else {
        // Output on the terminal shows itself: no progress is drawn between its bytes.
        EXPECT_EQ(run.bytes.find("decoding"), std::string::npos) << run.bytes;
        EXPECT_EQ(run.bytes.find('\033'), std::string::npos) << run.bytes;
        EXPECT_EQ(run.bytes, shown);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, OnATerminal,
    ::testing::Values(
        // The transcript ends without a line feed: one follows it on a terminal.
        TerminalCase{"TranscriptOfAWindow",
                     With({"decode", kSample}, With(kSampleFlags, {"--to", "0.45ms"}))},
        TerminalCase{"TranscriptWithAWarningAfterIt", With({"decode", kSample}, kSampleFlags)},
        // Frame lines end in their own line feed: nothing is added.
        TerminalCase{"Frames", With({"decode", kSample, "--frames"}, kSampleFlags)},
        TerminalCase{"LiveFrames", With({"decode", "-", "--frames"}, kWorkedFlags), true},
        TerminalCase{"LiveTable", With({"decode", "-", "--table"}, kWorkedFlags), true},
        // Output to a file: the progress line may come and go on the terminal; the file
        // gets the exact bytes, without a line feed added.
        TerminalCase{"TranscriptToAFile", With({"decode", kSample}, kSampleFlags), false, true},
        TerminalCase{"SummaryToAFile", With({"summary", kSample}, kSampleFlags), false, true},
        // The reader's warning, from its own thread while the progress may be shown.
        TerminalCase{"ReadersWarningWithTheOutputInAFile",
                     {"decode", QUOBE_SOURCE_DIR "/tests/capture/fixtures/analog-text.vcd",
                      "--clock", "D0", "--mosi", "D1", "--bits", "1", "--frames"},
                     false,
                     true}),
    test_support::CaseName());

}  // namespace
}  // namespace apptest
