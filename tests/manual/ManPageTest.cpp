// The man page that the build writes, read as a user reads it: through groff.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ManualTestSupport.h"

namespace manualtest {
namespace {

// The page as text, one line per paragraph (the lines are long enough never to wrap, so no
// word is hyphenated), with groff's minus and hyphen signs as the ASCII hyphen.
std::string RenderedPage() {
    const RunResult run =
        RunProgram(*FindProgram("groff"), {"-man", "-Tutf8", "-rLL=2000n", "-P-cbou", kManPage});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string text = run.out;
    for (const std::string& dash : {std::string("\u2212"), std::string("\u2010")}) {
        for (std::size_t at = text.find(dash); at != std::string::npos; at = text.find(dash, at)) {
            text.erase(at, dash.size());
            text.insert(at, 1, '-');
        }
    }
    return text;
}

// The lines of the page from the heading `heading` (exactly, as groff indents it) to the
// next heading of the same or a higher level.
std::vector<std::string> Section(const std::vector<std::string>& page, const std::string& heading) {
    std::vector<std::string> section;
    const std::size_t indent = heading.find_first_not_of(' ');
    bool inside = false;
    for (const std::string& line : page) {
        if (inside && !line.empty() && line.find_first_not_of(' ') <= indent &&
            line.find_first_not_of(' ') != std::string::npos) {
            break;
        }
        if (line == heading) inside = true;
        if (inside) section.push_back(line);
    }
    return section;
}

// Whether `word` stands in one of the lines as a word of its own.
bool HasWord(const std::vector<std::string>& lines, const std::string& word) {
    const auto boundary = [](char c) { return c == ' ' || c == ',' || c == ';' || c == '('; };
    for (const std::string& line : lines) {
        for (std::size_t at = line.find(word); at != std::string::npos;
             at = line.find(word, at + 1)) {
            const std::size_t end = at + word.size();
            if ((at == 0 || boundary(line[at - 1])) &&
                (end == line.size() || boundary(line[end]))) {
                return true;
            }
        }
    }
    return false;
}

class ManPage : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!FindProgram("groff")) GTEST_SKIP() << "groff is not installed";
    }
};

TEST_F(ManPage, GroffReadsItWithoutAWarning) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-ww", "-z", "-man", kManPage},
          std::vector<std::string>{"-ww", "-man", "-Tutf8", kManPage}}) {
        const RunResult run = RunProgram(*FindProgram("groff"), args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "") << args.back();
    }
    // groff is given the page as ASCII, with every other character as a named escape.
    for (char c : test_support::ReadFile(kManPage)) {
        ASSERT_TRUE(static_cast<unsigned char>(c) < 0x80) << "a byte beyond ASCII";
    }
}

TEST_F(ManPage, ManShowsIt) {
    const std::optional<std::string> man = FindProgram("man");
    if (!man) GTEST_SKIP() << "man is not installed";
    const RunResult run = RunProgram(*man, {"-P", "cat", "-l", kManPage});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("decode SPI traffic in logic captures"), std::string::npos) << run.out;
}

TEST_F(ManPage, ListsEveryCommandAndEveryOptionThatHelpShows) {
    const std::vector<std::string> page = test_support::Lines(RenderedPage());
    const HelpListing program = ReadHelp("");
    ASSERT_FALSE(program.commands.empty());
    const std::vector<std::string> options = Section(page, "OPTIONS");
    for (const std::string& option : program.options) {
        EXPECT_TRUE(HasWord(options, option)) << option << " of the program";
    }
    const std::vector<std::string> synopsis = Section(page, "SYNOPSIS");
    for (const std::string& command : program.commands) {
        EXPECT_TRUE(HasWord(synopsis, "quobe-spi " + command)) << command;
        const std::vector<std::string> section = Section(page, "   " + command);
        ASSERT_FALSE(section.empty()) << "no section for " << command;
        for (const std::string& option : ReadHelp(command).options) {
            EXPECT_TRUE(HasWord(section, option)) << option << " of " << command;
        }
    }
}

TEST_F(ManPage, HasTheProseSections) {
    const std::vector<std::string> page = test_support::Lines(RenderedPage());
    for (const char* heading : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "COMMANDS",
                                "OUTPUT FORMATS", "EXIT STATUS", "EXAMPLES"}) {
        EXPECT_FALSE(Section(page, heading).empty()) << heading;
    }
    const std::vector<std::string> statuses = Section(page, "EXIT STATUS");
    for (const char* status : {"0", "1", "2", "130"}) {
        EXPECT_TRUE(HasWord(statuses, status)) << status;
    }
}

// Every command line of EXAMPLES, run as a user would type it (in a shell, in a directory
// holding the files it names), runs without an error and writes what it should.
TEST_F(ManPage, ItsExamplesRun) {
    const std::vector<std::string> examples =
        Section(test_support::Lines(RenderedPage()), "EXAMPLES");
    ScratchDir dir;
    for (const char* name : {"session.sr", "capture.sr"}) {
        test_support::WriteFile(dir.File(name), ReadFile(kSample));
    }
    // A VCD whose lines are named as the examples name them: simulated traffic, renamed.
    const RunResult simulated =
        test_support::RunQuobe({"simulate", "-o", dir.File("simulated.vcd"), "--samples", "20000"});
    ASSERT_EQ(simulated.status, 0) << simulated.err;
    std::string bus = ReadFile(dir.File("simulated.vcd"));
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{" CLOCK ", " SCK "}, {" ENABLE ", " CS "}}) {
        const std::size_t at = bus.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        bus.replace(at, from.size(), to);
    }
    test_support::WriteFile(dir.File("bus.vcd"), bus);
    test_support::WriteFile(dir.File("triggered.sr"),
                            ReadFile(test_support::kSpiCaptures +
                                     "/allmodes/spi_0x5a_cpol0_cpha0_trigger_cs_falling_ok.sr"));
    // The lines that begin with the program's name, joined where a line ends in a
    // backslash; they run in the order the page gives them (a later one may read what an
    // earlier one wrote).
    std::vector<std::string> commands;
    bool continued = false;
    for (const std::string& line : examples) {
        const std::size_t text = line.find_first_not_of(' ');
        if (text == std::string::npos) continue;
        std::string piece = line.substr(text);
        if (!continued && !piece.starts_with("quobe-spi ")) continue;
        const bool goes_on = piece.ends_with("\\");
        if (goes_on) piece.pop_back();
        if (continued) {
            commands.back() += piece;
        } else {
            commands.push_back(piece);
        }
        continued = goes_on;
    }
    ASSERT_GE(commands.size(), 8u);
    const std::string bin = kQuobeProgram.substr(0, kQuobeProgram.rfind('/'));
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        // An acquisition needs a build with libsigrok.
        if (command.find(" --driver ") != std::string::npos && !QUOBE_HAVE_ACQUISITION) continue;
        const bool continuous = command.find(" --continuous") != std::string::npos;
        // What goes to standard output is kept, unless the example sends it somewhere.
        const bool redirected = command.find(" > ") != std::string::npos;
        const std::string line = command + (redirected ? "" : " > last.out");
        // One that goes on until Ctrl-C is given one a second after its acquisition has
        // begun, as a user would: once the temporary file of its --save is there (on a
        // loaded machine the program may take more than a second to start).
        const std::string run_line =
            continuous ? line + " & pid=$!; tries=0; "
                                "until [ -n \"$(ls -A | grep '^\\.qs-')\" ] || "
                                "! kill -0 $pid 2>/dev/null || [ $tries -ge 600 ]; "
                                "do sleep 0.05; tries=$((tries + 1)); done; "
                                "sleep 1; kill -INT $pid 2>/dev/null; wait $pid"
                       : line;
        ASSERT_TRUE(!continuous || command.find(" --save ") != std::string::npos) << command;
        const RunResult run = RunProgram(
            "/bin/sh", {"-c", "cd '" + dir.Path() + "' || exit 2; PATH='" + bin + "':\"$PATH\"; " +
                                  run_line});
        EXPECT_EQ(run.status, 0) << run.err;
        // The bundled sample warns of its one skipped period; nothing fails.
        EXPECT_EQ(run.err.find("quobe-spi: error:"), std::string::npos) << run.err;
        // A file that -o or --save names is written; else the output is.
        std::string written = redirected ? "" : "last.out";
        for (const char* option : {" -o ", " --save "}) {
            const std::size_t at = command.find(option);
            if (at == std::string::npos) continue;
            const std::size_t name = at + std::strlen(option);
            written = command.substr(name, command.find(' ', name) - name);
        }
        if (!written.empty()) {
            EXPECT_NE(ReadFile(dir.File(written)), "") << written;
        }
    }
}

}  // namespace
}  // namespace manualtest
