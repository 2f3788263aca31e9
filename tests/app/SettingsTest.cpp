// Settings as the user gives them: the flags go through the analyzer's dialog and its two
// refusals; `settings` prints the string that decode --settings takes back; a string that
// cannot be decoded is refused before decoding.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

#include "AppTestSupport.h"
#include "Expectations.h"
#include "tests/support/CaseName.h"
#include "tests/support/FifoWriter.h"

namespace apptest {
namespace {

using test_support::FifoWriter;

// The plug-in's two refusal sentences. A RefusalCase points at one of them, and the tests of
// loaded strings expect the same sentences after "--settings: ".
const std::string kDifferent = "Please select different channels for each input.";
const std::string kNoData = "Please select at least one input for either MISO or MOSI.";

// The head comes by value, so the caller's list stays as it was and the result can serve as the
// head of another call: Args(Args({"decode", capture}, c.by_name), c.output) puts command,
// capture, line flags and output flags in that order.
std::vector<std::string> Args(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> lines;
    const std::string* message;  // the plug-in's sentence
    std::string concerned;       // the lines concerned, which the host adds
};

// Cases show by name in test listings.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class AppRefusal : public ::testing::TestWithParam<RefusalCase> {};

// The first check takes the status and the plug-in's sentence; the second compares the whole of
// stderr, so a further line, a missing space between the two parts or lines named in another order
// fails too.
TEST_P(AppRefusal, PrintsThePluginsTextWithTheLinesConcernedAndExits2) {
    const RunResult result = RunQuobe(Args({"decode", kRealSession}, GetParam().lines));
    EXPECT_TRUE(FailsWith(result, 2, *GetParam().message));
    EXPECT_EQ(result.err,
              "quobe-spi: error: " + *GetParam().message + " " + GetParam().concerned + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppRefusal,
    ::testing::Values(
        RefusalCase{"ClockAlsoMosi",
                    {"--clock", "CLK", "--mosi", "CLK"},
                    &kDifferent,
                    "--mosi and --clock are both on line 4 (CLK)."},
        RefusalCase{"EnableAlsoMiso",
                    {"--clock", "CLK", "--miso", "MISO", "--enable", "MISO"},
                    &kDifferent,
                    "--miso and --enable are both on line 3 (MISO)."},
        RefusalCase{"SameLineByNameAndIndex",
                    {"--clock", "CLK", "--mosi", "4"},
                    &kDifferent,
                    "--mosi and --clock are both on line 4 (CLK)."},
        RefusalCase{"TwoClashes",
                    {"--clock", "CLK", "--mosi", "CLK", "--miso", "MISO", "--enable", "3"},
                    &kDifferent,
                    "--mosi and --clock are both on line 4 (CLK). --miso and --enable are both on "
                    "line 3 (MISO)."},
        RefusalCase{"ThreeOnOneLine",
                    {"--clock", "1", "--mosi", "1", "--miso", "1"},
                    &kDifferent,
                    "--mosi, --miso and --clock are all on line 1."},
        RefusalCase{"NoDataLine",
                    {"--clock", "CLK", "--enable", "CS#"},
                    &kNoData,
                    "Neither --mosi nor --miso is given."},
        // Both faults: only the first check speaks.
        RefusalCase{"NoDataLineAndAConflict",
                    {"--clock", "CLK", "--enable", "CLK"},
                    &kDifferent,
                    "--clock and --enable are both on line 4 (CLK)."}),
    test_support::CaseName());

// Runs `settings` without a capture, so the flags must give lines by index; there are no line
// names to look up. It returns a value, and googletest's ASSERT macros work only in void
// functions, hence EXPECT here: after a failure the caller carries on with whatever was printed.
std::string SettingsString(const std::vector<std::string>& flags) {
    const RunResult result = RunQuobe(Args({"settings"}, flags));
    EXPECT_TRUE(Succeeds(result));
    EXPECT_EQ(Lines(result.out).size(), 1u) << result.out;
    // Calling front() on an empty list is undefined, so a run that printed nothing yields an empty
    // string, with the failure already recorded above.
    return Lines(result.out).empty() ? std::string() : Lines(result.out).front();
}

// The two flag lists must describe the same lines and modes, or the round trip compares different
// decodes. The indices belong to the capture: CLK is 4 in the first case and 0 in the 16-bit one.
struct RoundTripCase {
    const char* name;
    const char* capture;
    std::vector<std::string> by_name;   // decode's flags
    std::vector<std::string> by_index;  // the same for `settings`
    std::vector<std::string> output;
};

// Cases show by name in test listings.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

class AppSettingsRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// The decode with flags is the reference. The string made from the same settings is then given
// twice, once on the command line and once through a file, and both runs must repeat the
// reference's stdout and stderr.
TEST_P(AppSettingsRoundTrip, DecodeWithTheStringMatchesDecodeWithTheFlags) {
    const RoundTripCase& c = GetParam();
    const std::string capture = kSpiCaptures + "/" + c.capture;
    // Most of the captures begin inside an ENABLE period: each run gives the same warning,
    // which the host words from the settings it reads back from the analyzer.
    const RunResult with_flags = RunQuobe(Args(Args({"decode", capture}, c.by_name), c.output));
    ASSERT_EQ(with_flags.status, 0) << with_flags.err;
    // Without this, runs that decode nothing would agree with each other and the comparisons below
    // would pass.
    ASSERT_FALSE(with_flags.out.empty());

    const std::string text = SettingsString(c.by_index);
    const RunResult with_string = RunQuobe(Args({"decode", capture, "--settings", text}, c.output));
    ASSERT_EQ(with_string.status, 0) << with_string.err;
    EXPECT_EQ(with_string.out, with_flags.out);
    EXPECT_EQ(with_string.err, with_flags.err);

    // The file ends in a newline, as the output of `settings` redirected to a file would; that
    // newline must not count as part of the last field.
    ScratchDir dir;
    WriteFile(dir.File("spi.settings"), text + "\n");
    const RunResult from_file =
        RunQuobe(Args({"decode", capture, "--settings", "@" + dir.File("spi.settings")}, c.output));
    ASSERT_EQ(from_file.status, 0) << from_file.err;
    EXPECT_EQ(from_file.out, with_flags.out);
    EXPECT_EQ(from_file.err, with_flags.err);
}

// Beyond the first case, each one carries at least one mode flag (bit order, clock phase or
// polarity, enable polarity, word width), so that a field lost or swapped on its way through the
// string can show in the output.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppSettingsRoundTrip,
    ::testing::Values(
        RoundTripCase{"Transcript",
                      "allmodes/spi_0x35_cpol0_cpha0_trigger_cs_falling_ok.sr",
                      {"--clock", "CLK", "--mosi", "MOSI", "--miso", "MISO", "--enable", "CS#"},
                      {"--clock", "4", "--mosi", "2", "--miso", "3", "--enable", "5"},
                      {}},
        RoundTripCase{
            "LsbFirstTrailingEdgeJson",
            "allmodes/spi_0x5a6b7c8d9e_cpol0_cpha1_trigger_cs_falling_lsbfirst_ok.sr",
            {"--clock", "CLK", "--mosi", "MOSI", "--enable", "CS#", "--cpha", "1", "--lsb-first"},
            {"--clock", "4", "--mosi", "2", "--enable", "5", "--cpha", "1", "--lsb-first"},
            {"--json"}},
        RoundTripCase{"ActiveHighEnableMode3Csv",
                      "allmodes/spi_0x5a_cpol1_cpha1_trigger_cs_rising_csactivehigh_ok.sr",
                      {"--clock", "CLK", "--miso", "MISO", "--mosi", "MOSI", "--enable", "CS#",
                       "--cpol", "1", "--cpha", "1", "--enable-active-high"},
                      {"--clock", "4", "--miso", "3", "--mosi", "2", "--enable", "5", "--cpol", "1",
                       "--cpha", "1", "--enable-active-high"},
                      {"--frames"}},
        RoundTripCase{
            "WordWidth16Json",
            "wordwidths/16bit_spi.sr",
            {"--clock", "CLK", "--mosi", "MOSI", "--miso", "MISO", "--enable", "CS#", "--bits",
             "16"},
            {"--clock", "0", "--mosi", "1", "--miso", "2", "--enable", "3", "--bits", "16"},
            {"--json"}}),
    test_support::CaseName());

// The items of a settings string, to change one of them.
std::vector<std::string> Items(const std::string& text) {
    // Splits at commas. An empty item between two commas is kept, but one after a final comma is
    // not: "a,,b" gives three items and "a,b," gives two.
    std::vector<std::string> items;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) items.push_back(item);
    return items;
}

// Puts back together what Items took apart. The comma is added only once the text is non-empty, so
// the first item, here the tag, must not be empty.
std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
    return text;
}

// One item of an otherwise usable string, replaced by a value that must be refused. Items count
// from 0, while the program's messages count fields from 1: item 6, the word width, is its field
// 7.
struct BadStringCase {
    const char* name;
    std::size_t item;  // 0 tag, 1..4 MOSI MISO CLOCK ENABLE, 5..9 the numbers
    // Empty stands for the item that `settings` prints when no flags are given; for item 3 that is
    // a clock that names no line.
    std::string value;
    std::string fragment;
};

// Cases show by name in test listings.
void PrintTo(const BadStringCase& c, std::ostream* os) {
    *os << c.name;
}

class AppUnusableSettingsString : public ::testing::TestWithParam<BadStringCase> {};

TEST_P(AppUnusableSettingsString, IsRefusedWithStatus2) {
    std::vector<std::string> items =
        Items(SettingsString({"--clock", "4", "--mosi", "2", "--miso", "3", "--enable", "5"}));
    // The cases index items 0 to 9, so a string of another length must stop the test before the
    // replacement below.
    ASSERT_EQ(items.size(), 10u);
    const BadStringCase& c = GetParam();
    // The replacement is written as `settings` writes the same kind of item.
    items[c.item] = c.value.empty() ? Items(SettingsString({}))[c.item] : c.value;
    EXPECT_TRUE(FailsWith(RunQuobe({"decode", kRealSession, "--settings", Joined(items)}), 2,
                          "--settings: " + c.fragment));
}

// The word widths 0 and 65 lie just outside the valid range of 1 to 64 at either end. The values 2
// and 7 are whole numbers, so these fields read well and are refused for their range, not their
// form.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppUnusableSettingsString,
    ::testing::Values(
        BadStringCase{"ForeignTag", 0, "sOtherAnalyzer",
                      "QuobeSPIAnalyzer: Provided with a settings string that doesn't belong to "
                      "us;"},
        BadStringCase{"NoClock", 3, "", "the settings name no Clock line"},
        BadStringCase{"WordWidthZero", 6, "0", "the word width 0 is not valid; it must be 1 to 64"},
        BadStringCase{"WordWidth65", 6, "65", "the word width 65 is not valid"},
        BadStringCase{"BitOrder7", 5, "7", "the bit order 7 is not valid; it must be 0 or 1"},
        BadStringCase{"ClockPolarity2", 7, "2", "the clock polarity 2 is not valid"},
        BadStringCase{"ClockPhase2", 8, "2", "the clock phase 2 is not valid"},
        BadStringCase{"EnablePolarity2", 9, "2", "the enable polarity 2 is not valid"}),
    test_support::CaseName());

// Holds the whole string instead of one changed item, since some faults lie in the number of
// fields, and a trailing comma would be lost in Items and Joined.
struct MalformedStringCase {
    const char* name;
    std::string text;
    std::string fragment;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// MalformedStringCase; otherwise the case would be printed as raw bytes.
void PrintTo(const MalformedStringCase& c, std::ostream* os) {
    *os << c.name;
}

// Strings whose fields do not each read fully as their kind, or that have too few or too
// many: before, such a field kept the previous value (a stray space in "16 " decoded
// 8-bit words) and extra fields were ignored.
class AppMalformedSettingsString : public ::testing::TestWithParam<MalformedStringCase> {};

TEST_P(AppMalformedSettingsString, IsRefusedNamingTheField) {
    EXPECT_TRUE(FailsWith(RunQuobe({"decode", kRealSession, "--settings", GetParam().text}), 2,
                          "--settings: " + GetParam().fragment));
}

// The first five fields: the tag, then MOSI 2, MISO 3, clock 4 and enable 5, all on device 0. It
// ends in a comma, so what a case appends starts at field 6, the bit order, and its second value
// is field 7, the word width.
const std::string kHead = "sQuobeSPIAnalyzer,c0.2,c0.3,c0.4,c0.5,";

// The counts follow from the head's five fields: adding "0,8" makes seven, so field 8 is the
// missing one; adding "0,8,0,0,0,1" makes eleven. A trailing comma also makes eleven, as it opens
// an empty last field.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppMalformedSettingsString,
    ::testing::Values(
        MalformedStringCase{"StraySpace", kHead + "0,16 ,0,0,0",
                            "field 7, \"16 \", is not a whole number"},
        MalformedStringCase{"NotANumber", kHead + "0,nan,0,0,0",
                            "field 7, \"nan\", is not a whole number"},
        MalformedStringCase{"Overflow", kHead + "0,1e400,0,0,0",
                            "field 7, \"1e400\", is not a whole number"},
        MalformedStringCase{"LeadingZero", kHead + "0,08,0,0,0",
                            "field 7, \"08\", is not a whole number in plain digits (no sign, no "
                            "leading zero)"},
        MalformedStringCase{"LineIndexWithALeadingZero",
                            "sQuobeSPIAnalyzer,c0.2,c0.03,c0.4,c0.5,0,8,0,0,0",
                            "field 3, \"c0.03\", is not a line (c- or c, a device, a dot and an "
                            "index)"},
        MalformedStringCase{"NegativeLineIndex", "sQuobeSPIAnalyzer,c0.2,c0.-1,c0.4,c0.5,0,8,0,0,0",
                            "field 3, \"c0.-1\", is not a line (c- or c, a device, a dot and an "
                            "index)"},
        MalformedStringCase{"TooFew", kHead + "0,8",
                            "field 8 is missing; the string ends after 7 fields"},
        MalformedStringCase{"TooMany", kHead + "0,8,0,0,0,1",
                            "the string has 11 fields; the analyzer reads 10"},
        MalformedStringCase{"TrailingComma", kHead + "0,8,0,0,0,",
                            "the string has 11 fields; the analyzer reads 10"},
        MalformedStringCase{"LineOnAnotherDevice", "sQuobeSPIAnalyzer,c0.2,c-,c7.4,c-,0,8,0,0,0",
                            "the Clock line names device 7, not the capture's device 0"}),
    test_support::CaseName());

TEST(AppSettingsString, NamingALineTheCaptureLacksIsRefused) {
    const std::string text = SettingsString({"--clock", "9", "--mosi", "2"});
    EXPECT_TRUE(FailsWith(RunQuobe({"decode", kRealSession, "--settings", text}), 2,
                          "--settings: the Clock line is 9, but the capture has 8 lines (0 to 7)"));
}

TEST(AppSettingsString, TheDialogsChecksApplyToALoadedString) {
    // Items 1 to 4 are MOSI, MISO, clock and enable, so copying item 3 to item 1 makes a clash
    // that the flags could not have put into a string. The refusal then speaks of MOSI and Clock,
    // not of --mosi and --clock, as no such flags were given.
    std::vector<std::string> items = Items(SettingsString({"--clock", "4", "--mosi", "2"}));
    items[1] = items[3];  // MOSI on the clock's line
    EXPECT_TRUE(
        FailsWith(RunQuobe({"decode", kRealSession, "--settings", Joined(items)}), 2,
                  "--settings: " + kDifferent + " MOSI and Clock are both on line 4 (CLK)."));
    // Starts again from a fresh string, because the clash above would be reported first. MISO was
    // never set, so clearing MOSI leaves no data line.
    items = Items(SettingsString({"--clock", "4", "--mosi", "2"}));
    items[1] = Items(SettingsString({}))[1];  // no data line at all
    EXPECT_TRUE(
        FailsWith(RunQuobe({"decode", kRealSession, "--settings", Joined(items)}), 2,
                  "--settings: " + kNoData + " The settings name neither a MOSI nor a MISO line."));
}

TEST(AppSettingsString, ReplacesTheFlagsRatherThanJoiningThem) {
    // The string is usable by itself, so the added --cpol is the only reason left for the refusal.
    const std::string text = SettingsString({"--clock", "4", "--mosi", "2"});
    EXPECT_TRUE(FailsWith(RunQuobe({"decode", kRealSession, "--settings", text, "--cpol", "1"}), 2,
                          "--settings replaces the line and mode flags"));
}

// A file that cannot be opened exits with 1, as an input failure; a string that was read but
// cannot be used exits with 2.
TEST(AppSettingsString, AMissingFileIsAnInputFailure) {
    EXPECT_TRUE(
        FailsWith(RunQuobe({"decode", kRealSession, "--settings", "@/nonexistent/spi.settings"}), 1,
                  "/nonexistent/spi.settings: No such file or directory"));
}

TEST(AppSettingsString, AnAtWithoutAFileNameSaysSo) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"decode", kRealSession, "--settings", "@"},
          std::vector<std::string>{"simulate", "-o", "/dev/null", "--format", "vcd", "--settings",
                                   "@"}}) {
        // Both commands that take --settings here must give the same complete message; args[0]
        // tells in a failure which of them did not.
        const RunResult run = RunQuobe(args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_EQ(run.err, "quobe-spi: error: --settings @: no file name after @\n") << args[0];
    }
}

// A settings file is read up to a bound: /dev/zero read until memory ran out.
TEST(AppSettingsString, AFileIsReadUpToABound) {
    // /dev/zero never ends, so the bound has to hold while reading; a check made after reading to
    // the end would not be reached.
    EXPECT_TRUE(FailsWith(RunQuobe({"decode", kRealSession, "--settings", "@/dev/zero"}), 2,
                          "/dev/zero: a settings file holds at most 64 KiB"));
    ScratchDir dir;
    const std::string text = SettingsString({"--clock", "4", "--mosi", "2"});
    // The padding alone is 65,536 bytes, the full 64 KiB, so the settings text in front of it
    // takes the file over the bound. Blanks count towards the size.
    WriteFile(dir.File("padded.settings"), text + std::string(64 * 1024, ' '));
    EXPECT_TRUE(FailsWith(RunQuobe({"decode", kRealSession, "--settings",
                                    std::string("@") + dir.File("padded.settings")}),
                          2, "padded.settings: a settings file holds at most 64 KiB"));
    // The text before the NUL is a usable string, so a reader that stopped there would accept the
    // file and drop the rest. The NUL is built with a count because the literal "\0" would convert
    // to an empty string.
    WriteFile(dir.File("nul.settings"), text + std::string(1, '\0') + ",0");
    EXPECT_TRUE(FailsWith(RunQuobe({"decode", kRealSession, "--settings",
                                    std::string("@") + dir.File("nul.settings")}),
                          2, "nul.settings: the settings file holds a NUL byte"));
}

// As with --settings @<(quobe-spi settings ...).
TEST(AppSettingsString, APipeIsReadToItsEnd) {
    // A FIFO has no size to ask for in advance and cannot be read a second time, so the settings
    // must come from one pass up to end of file.
    ScratchDir dir;
    const std::string line = SettingsString({"--clock", "4", "--mosi", "2"}) + "\n";
    const FifoWriter writer(dir.File("settings.fifo"), {line});
    const RunResult piped = RunQuobe({"decode", kRealSession, "--settings", "@" + writer.Path()});
    // All bytes having been written shows that the program took the whole line, newline included.
    EXPECT_EQ(writer.Written(), line.size());
    EXPECT_TRUE(Succeeds(piped));
    EXPECT_EQ(piped.out,
              RunQuobe({"decode", kRealSession, "--clock", "CLK", "--mosi", "MOSI"}).out);
}

TEST(AppSettingsCommand, WithoutFlagsPrintsTheDefaultsWhichNameNoClock) {
    const std::string defaults = SettingsString({});
    // Shows that the flags reach the printed string at all; if `settings` ignored them, both calls
    // would print the defaults.
    EXPECT_NE(defaults, SettingsString({"--clock", "4", "--mosi", "2"}));
    EXPECT_TRUE(FailsWith(RunQuobe({"decode", kRealSession, "--settings", defaults}), 2,
                          "the settings name no Clock line"));
}

}  // namespace
}  // namespace apptest
