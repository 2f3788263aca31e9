// The pieces the man page and the completion are written from: what a parser's tree
// becomes, how a value's type name is read and how text is made safe for groff.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "manual/CommandTree.h"
#include "manual/ManPage.h"
#include "manual/RoffText.h"
#include "manual/ValueForm.h"

namespace manual {
namespace {

// Each case gives a type name, the literal words expected as choices and the kinds expected for
// its placeholders. Both are compared as vectors, so their order counts too.
TEST(ManualValueForm, ReadsChoicesAndKindsFromTheTypeName) {
    struct Case {
        std::string type_name;
        std::vector<std::string> choices;
        std::vector<ValueKind> kinds;
    };
    // The alternatives between bars are sorted by what they are: in CH|none the lower-case word is
    // a choice and CH is a Line kind. FILE.vcd|FILE.sr yields a single File entry, so a repeated
    // kind is listed once, and the blank alternatives in a||b| are dropped. A digit such as 0 is a
    // choice, while N is a placeholder of kind Other.
    const std::vector<Case> cases = {
        {"hex|dec|bin|ascii", {"hex", "dec", "bin", "ascii"}, {}},
        {"0|1", {"0", "1"}, {}},
        {"CH", {}, {ValueKind::Line}},
        {"FILE", {}, {ValueKind::File}},
        {"PATH", {}, {ValueKind::File}},
        {"FILE.vcd|FILE.sr", {}, {ValueKind::File}},
        {"STRING|@FILE", {}, {ValueKind::Other, ValueKind::AtFile}},
        {"N", {}, {ValueKind::Other}},
        {"CH|none", {"none"}, {ValueKind::Line}},
        {"", {}, {}},
        {"a||b|", {"a", "b"}, {}},
    };
    for (const Case& c : cases) {
        const ValueForm form = ReadValueForm(c.type_name);
        EXPECT_EQ(form.choices, c.choices) << c.type_name;
        EXPECT_EQ(form.kinds, c.kinds) << c.type_name;
    }
}

TEST(ManualRoffText, EscapesWhatGroffWouldReadAsMarkup) {
    // The backslashes are doubled for C++, so the first result is \-\-json in the page. A dot or
    // quote at the start gets \& before it, because groff takes a line that begins with either as
    // a request; the dot inside mid.dle stays bare. Characters beyond ASCII are written by code
    // point: the bytes C2 B5 become u00B5. An undecodable byte becomes uFFFD, one for each byte,
    // so the cut-off pair E2 80 gives two. A newline turns into a blank, which keeps the text on
    // one line.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"--json", "\\-\\-json"},
        {"a\\b", "a\\eb"},
        {".vcd", "\\&.vcd"},
        {"'quoted'", "\\&'quoted'"},
        {"mid.dle", "mid.dle"},
        {"10 \xC2\xB5s", "10 \\[u00B5]s"},
        {"\xE2\x80\x94", "\\[u2014]"},
        {"\xF0\x9F\x98\x80", "\\[u1F600]"},
        {"bad \xFF byte", "bad \\[uFFFD] byte"},
        {"cut \xE2\x80", "cut \\[uFFFD]\\[uFFFD]"},
        {"two\nlines", "two lines"},
    };
    for (const auto& [text, roff] : cases) EXPECT_EQ(RoffText(text), roff) << text;
}

// Bold is \fB, italic is \fI and \fR returns to roman, which the bar between alternatives keeps.
// In FILE.vcd the suffix is escaped as a text of its own, so its dot gets \& although it stands in
// mid-word. The @ of @FILE is typed as it is, hence bold.
TEST(ManualRoffText, SetsLiteralWordsBoldAndPlaceholdersItalic) {
    EXPECT_EQ(RoffValue("0|1"), "\\fB0\\fR|\\fB1\\fR");
    EXPECT_EQ(RoffValue("FILE.vcd"), "\\fIFILE\\fR\\fB\\&.vcd\\fR");
    EXPECT_EQ(RoffValue("STRING|@FILE"), "\\fISTRING\\fR|\\fB@\\fR\\fIFILE\\fR");
}

// A small parser with what the real one uses: groups, a hidden command and option,
// options that exclude each other, a required option and a positional.
class ManualParser : public ::testing::Test {
  protected:
    // The tests describe this parser and never parse with it, so one string and one flag can back
    // all the options. The order of the calls matters: the tests expect commands and options in
    // the order they are added here.
    ManualParser() : mProgram("A program.", "prog") {
        mProgram.add_option("--plugin", mText, "the plug-in")->type_name("PATH");
        // The parser owns the subcommand and its options; the pointers kept here only serve to
        // configure them.
        CLI::App* run = mProgram.add_subcommand("run", "Run it");
        run->add_option("INPUT", mText, "the input")->required();
        run->add_option("-o,--output", mText, "where to")->type_name("FILE")->required();
        CLI::Option* json = run->add_flag("--json", mFlag, "as JSON")->group("Output");
        CLI::Option* frames = run->add_flag("--frames", mFlag, "as frames")->group("Output");
        // CLI11 records an exclusion on both options, so this one call also makes --frames exclude
        // --json.
        json->excludes(frames);
        run->add_option("--secret", mText, "hidden")->group("");
        mProgram.add_subcommand("__hidden", "not listed")->group("");
        mProgram.add_subcommand("stop", "Stop it");
    }

    CLI::App mProgram;
    std::string mText;
    bool mFlag = false;
};

// Three commands are added and two are expected, the hidden one being left out. The size is
// asserted before indexing, so that a short list ends the test instead of being read past its end.
TEST_F(ManualParser, TreeHoldsWhatHelpShows) {
    const CommandDoc program = DescribeCommand(mProgram);
    EXPECT_EQ(program.name, "prog");
    ASSERT_EQ(program.commands.size(), 2u);
    EXPECT_EQ(program.commands[0].name, "run");
    EXPECT_EQ(program.commands[1].name, "stop");

    const CommandDoc& run = program.commands[0];
    ASSERT_EQ(run.positionals.size(), 1u);
    EXPECT_EQ(run.positionals[0].name, "INPUT");
    EXPECT_TRUE(run.positionals[0].required);
    std::vector<std::string> spelled;
    for (const OptionDoc& option : run.options) spelled.push_back(SpelledNames(option));
    // CLI11 gives the subcommand its own help flag, which comes first. INPUT is missing here
    // because it is held among the positionals, and --secret because it is hidden.
    EXPECT_EQ(spelled,
              (std::vector<std::string>{"-h, --help", "-o, --output", "--json", "--frames"}));
    // Two options share the group Output, yet its name comes once, at the place where it first
    // appears.
    EXPECT_EQ(GroupsInOrder(run.options), (std::vector<std::string>{"Options", "Output"}));

    // The indexes below follow the list just compared: 1 is --output, 2 is --json and 3 is
    // --frames.
    const OptionDoc& output = run.options[1];
    EXPECT_TRUE(output.takes_value);
    EXPECT_TRUE(output.required);
    EXPECT_EQ(output.type_name, "FILE");
    const OptionDoc& json = run.options[2];
    EXPECT_FALSE(json.takes_value);
    EXPECT_EQ(json.excludes, std::vector<std::string>{"--frames"});
    EXPECT_EQ(run.options[3].excludes, std::vector<std::string>{"--json"});
}

// A marker line starts with .\" and is therefore a comment to groff, whereas @VERSION@ stands in
// running text. The lines from @about to @end are prose for the named command and are expected in
// its section.
const char* const kTemplate =
    ".TH PROG 1 \"\" \"prog @VERSION@\"\n"
    ".SH SYNOPSIS\n.\\\" @synopsis\n"
    ".SH OPTIONS\n.\\\" @options\n"
    ".SH COMMANDS\n.\\\" @commands\n"
    ".\\\" @about run\nRuns the input.\n.\\\" @end\n";

TEST_F(ManualParser, PageHasEachCommandWithItsProseAndOptions) {
    const std::string page = WriteManPage(DescribeCommand(mProgram), kTemplate, "1.2");
    EXPECT_NE(page.find(".TH PROG 1 \"\" \"prog 1.2\"\n"), std::string::npos) << page;
    // The usage names the required option and the positional.
    EXPECT_NE(page.find("\\fBprog\\fR \\fBrun\\fR [\\fIoptions\\fR] \\fB\\-o\\fR \\fIFILE\\fR "
                        "\\fIINPUT\\fR\n"),
              std::string::npos)
        << page;
    const std::size_t run = page.find(".SS run\n");
    const std::size_t stop = page.find(".SS stop\n");
    ASSERT_NE(run, std::string::npos) << page;
    ASSERT_NE(stop, std::string::npos) << page;
    // The cut relies on the section of run coming before that of stop, as in the fixture.
    const std::string run_section = page.substr(run, stop - run);
    // The description Run it gains a full stop, and the prose from the template follows it
    // directly.
    EXPECT_NE(run_section.find("Run it.\nRuns the input.\n"), std::string::npos) << run_section;
    // An option's description gets no full stop, and the options it excludes are appended after a
    // semicolon.
    EXPECT_NE(run_section.find(".TP\n\\fB\\-\\-json\\fR\nas JSON; not with \\-\\-frames\n"),
              std::string::npos)
        << run_section;
    EXPECT_NE(run_section.find("\\fIOutput:\\fR"), std::string::npos) << run_section;
    // These words occur in the names and descriptions of the hidden entries, so finding either
    // would show that one had leaked into the page.
    EXPECT_EQ(page.find("secret"), std::string::npos);
    EXPECT_EQ(page.find("hidden"), std::string::npos);
    EXPECT_EQ(page.find("@about"), std::string::npos);
    EXPECT_NE(page.find("\\fB\\-\\-plugin\\fR \\fIPATH\\fR\nthe plug\\-in\n"), std::string::npos);
}

TEST_F(ManualParser, TemplateThatCannotBeFilledIsRefused) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {".\\\" @sypnosis\n", "line 1: unknown marker @sypnosis"},
        {".\\\" @about walk\nx\n.\\\" @end\n", "@about walk: the program has no such command"},
        {".\\\" @about run\nx\n", "@about run has no @end"},
        {".\\\" @end\n", "line 1: @end without @about"},
        {".\\\" @about run\n.\\\" @about stop\n", "line 2: @about inside @about run"},
        {".\\\" @about run\n.\\\" @commands\n", "line 2: @commands inside @about"},
        {".\\\" @about run\n.\\\" @end\n.\\\" @about run\n.\\\" @end\n",
         "line 4: a second @about run"},
    };
    const CommandDoc program = DescribeCommand(mProgram);
    for (const auto& [page_template, message] : cases) {
        try {
            WriteManPage(program, page_template, "1");
            // Reached only when nothing was thrown. The failure does not end the loop, so the
            // remaining templates are still tried.
            ADD_FAILURE() << "accepted: " << page_template;
        } catch (const TemplateError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

}  // namespace
}  // namespace manual
