// A program run on a pseudo-terminal, as a user runs it in a terminal window: standard
// output and standard error both on the terminal (standard output optionally on a file),
// what it wrote there as raw bytes, and the screen those bytes leave.
//
//   const TerminalRun run = RunOnTerminal(kQuobeProgram, {"decode", ...});
//   EXPECT_EQ(ScreenLines(run.bytes), expected_lines);
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct TerminalOptions {
    // Written to standard input through a pipe, which is then closed; none: /dev/null.
    std::optional<std::string> input;
    // Standard output goes to this file instead of the terminal.
    std::optional<std::string> stdout_path;
};

struct TerminalRun {
    int status = -1;    // the exit status, or 128 + the signal that ended the process
    std::string bytes;  // everything written to the terminal, as written
};

// The terminal is in raw mode (a line feed stays a line feed), 200 columns wide; the CI
// variable is not passed on, so that the program behaves as on a user's terminal.
TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                          const TerminalOptions& options = {});

// The lines that `bytes` leave on a screen that interprets a carriage return, a line feed
// and the erase to the end of the line ("\033[K"), as a terminal does: one string per
// screen line, the one that holds the cursor last.
std::vector<std::string> ScreenLines(const std::string& bytes);

}  // namespace test_support
