/*
 * Runs the program with --help and sorts the printed lines by their indentation and first
 * character into commands and options. It also writes the input files that the completion tests
 * offer as file names and as sources of line names.
 */
#include "ManualTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/ChildProcess.h"
#include "tests/support/Files.h"
#include "tests/support/Paths.h"

namespace manualtest {

namespace {

constexpr const char* kNamesVcd =
    "$timescale 1 us $end\n$scope module top $end\n"
    "$var wire 1 ! SCK $end\n$var wire 1 \" CS# $end\n$var wire 1 # D(0) $end\n"
    "$upscope $end\n$enddefinitions $end\n#0\n0!\n1\"\n0#\n#10\n1!\n";

// "  -o,--output FILE   output file" gives -o and --output.
void AddOptionWords(const std::string& line, std::vector<std::string>& options) {
    std::istringstream first_word(line);
    std::string names;
    first_word >> names;
    std::istringstream split(names);
    // Only the first word was kept, so a comma in the description cannot add a name.
    for (std::string name; std::getline(split, name, ',');) options.push_back(name);
}

}  // namespace

HelpListing ReadHelp(const std::string& command) {
    std::vector<std::string> args;
    if (!command.empty()) args.push_back(command);
    args.push_back("--help");
    const test_support::RunResult run = test_support::RunQuobe(args);
    EXPECT_EQ(run.status, 0) << run.err;
    HelpListing listing;
    bool in_commands = false;
    for (const std::string& line : test_support::Lines(run.out)) {
        if (line.empty() || line[0] != ' ') {
            // Any line that is empty or not indented ends the command list, unless it is this
            // heading, which starts it.
            in_commands = line == "Subcommands:";
            continue;
        }
        const std::string entry = line.substr(line.find_first_not_of(' '));
        // Options are taken under whatever heading they stand, commands only below Subcommands.
        if (entry.starts_with('-')) {
            AddOptionWords(entry, listing.options);
        } else if (in_commands && line.starts_with("  ") && line[2] != ' ') {
            // Commands are indented by exactly two blanks; a deeper line continues a description
            // and is passed over.
            listing.commands.push_back(entry.substr(0, entry.find(' ')));
        }
    }
    return listing;
}

void WriteCompletionFiles(const test_support::ScratchDir& dir) {
    test_support::WriteFile(dir.File("capture.vcd"), kNamesVcd);
    test_support::WriteFile(dir.File("spi.settings"), "x\n");
    test_support::WriteFile(dir.File("sample.raw"), test_support::ReadFile(test_support::kSample));
}

}  // namespace manualtest
