// simulate at a glance: the analyzer's simulated traffic written as a capture, read back
// by info and decoded by decode. (The simulation's own tests check the traffic itself.)
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "AppTestSupport.h"
#include "Expectations.h"
#include "tests/support/CaseName.h"

namespace apptest {
namespace {

// The "index name initial edges" rows of `info`, as "index name".
std::vector<std::string> InfoLines(const std::string& capture) {
    // The four values of a row are index, name, initial level and edge count; the result keeps the
    // first two, so a caller can compare which lines a capture has, and in what order, without
    // depending on the traffic.
    const RunResult info = RunQuobe({"info", capture});
    EXPECT_TRUE(Succeeds(info));
    std::vector<std::string> lines;
    // Rows count only once the header has gone by. The check for "index" stands after the row
    // handling, so the header line itself is not taken as a row; what info prints above it, such
    // as the sample count, is passed over.
    bool in_table = false;
    for (const std::string& line : Lines(info.out)) {
        if (in_table) {
            // Extraction stops at white space, so a name with a space in it would come back as its
            // first word only. Every line after the header is taken as a row, even a blank one.
            std::istringstream row(line);
            std::string index, name;
            row >> index >> name;
            lines.push_back(index + " " + name);
        }
        if (line.find("index") != std::string::npos) in_table = true;
    }
    return lines;
}

TEST(AppSimulate, CountsTakeSuffixesAndExponents) {
    ScratchDir dir;
    const std::string capture = dir.File("sim.vcd");
    // 1.5e4 must be read as 15000 samples and 16M as 16000000 Hz. Both are checked through info,
    // which reads them back from the file.
    ASSERT_TRUE(
        Succeeds(RunQuobe({"simulate", "-o", capture, "--samples", "1.5e4", "--rate", "16M"})));
    const std::string info = RunQuobe({"info", capture}).out;
    // The line feed in the pattern ends the number, so a count such as 150000 would not match.
    EXPECT_NE(info.find("samples      15000\n"), std::string::npos) << info;
    EXPECT_NE(info.find("(16000000 Hz)"), std::string::npos) << info;
}

// The parameter is the file extension with its dot. It is appended to "sim" to make the file name,
// and with it picks the format simulate writes.
class AppSimulateFormat : public ::testing::TestWithParam<std::string> {};

TEST_P(AppSimulateFormat, WritesACaptureThatDecodesToCountingWords) {
    ScratchDir dir;
    const std::string capture = dir.File("sim" + GetParam());
    ASSERT_TRUE(Succeeds(RunQuobe({"simulate", "-o", capture, "--samples", "20000"})));
    // No line flags were given to simulate, so this pins the default lines: their indexes, their
    // names and their order. The decode below finds them by these names.
    EXPECT_EQ(InfoLines(capture),
              (std::vector<std::string>{"0 MOSI", "1 MISO", "2 CLOCK", "3 ENABLE"}));
    EXPECT_NE(RunQuobe({"info", capture}).out.find("samples      20000\n"), std::string::npos);

    const RunResult decoded = RunQuobe({"decode", capture, "--clock", "CLOCK", "--mosi", "MOSI",
                                        "--miso", "MISO", "--enable", "ENABLE", "--json"});
    ASSERT_TRUE(Succeeds(decoded));
    const std::vector<std::string> frames = Lines(decoded.out);
    // An assertion, not an expectation: the checks below index the first three frames and must not
    // run on a shorter list.
    ASSERT_GE(frames.size(), 3u);
    // The words on MOSI count up from 0 within packet 0. The comma after each number closes it, so
    // "mosi":1, does not match a 10 or a 12.
    EXPECT_NE(frames[0].find("\"packet\":0,\"mosi\":0,"), std::string::npos) << frames[0];
    EXPECT_NE(frames[1].find("\"packet\":0,\"mosi\":1,"), std::string::npos) << frames[1];
    EXPECT_NE(frames[2].find("\"packet\":0,\"mosi\":2,"), std::string::npos) << frames[2];
}

// The dot is cut off, ".vcd" giving "vcd", because GoogleTest allows only letters, digits and
// underscores in the name of a parameterized test.
INSTANTIATE_TEST_SUITE_P(Formats, AppSimulateFormat, ::testing::Values(".vcd", ".sr"),
                         [](const auto& test) { return test.param.substr(1); });

TEST(AppSimulate, LinesKeepTheirIndexesAndNoneLeavesALineOut) {
    ScratchDir dir;
    const std::string capture = dir.File("sim.sr");
    ASSERT_TRUE(Succeeds(RunQuobe(
        {"simulate", "-o", capture, "--samples", "5000", "--mosi", "none", "--enable", "5"})));
    EXPECT_EQ(InfoLines(capture),
              (std::vector<std::string>{"0 0", "1 MISO", "2 CLOCK", "3 3", "4 4", "5 ENABLE"}));
    // The lines are given by index here, and MOSI is not given at all, so each frame must carry
    // null for it instead of a number.
    const RunResult decoded =
        RunQuobe({"decode", capture, "--clock", "2", "--miso", "1", "--enable", "5", "--json"});
    ASSERT_TRUE(Succeeds(decoded));
    ASSERT_FALSE(decoded.out.empty());
    EXPECT_NE(Lines(decoded.out)[0].find("\"mosi\":null"), std::string::npos) << decoded.out;
}

TEST(AppSimulate, TheSettingsStringGivesTheSameCaptureAsTheFlags) {
    ScratchDir dir;
    // The order matters: the settings command below is built by cutting the pair "--miso none" out
    // by its distance from the end. A flag added or moved after "--enable" means changing those
    // offsets too.
    const std::vector<std::string> flags{"--clock", "0",    "--mosi", "1", "--enable", "2",
                                         "--miso",  "none", "--cpol", "1", "--bits",   "12"};
    std::vector<std::string> with_flags{"simulate", "-o", dir.File("flags.vcd"), "--samples",
                                        "8000"};
    with_flags.insert(with_flags.end(), flags.begin(), flags.end());
    ASSERT_TRUE(Succeeds(RunQuobe(with_flags)));

    std::vector<std::string> settings{"settings"};
    // Of the twelve strings, end - 6 is "--miso" and end - 4 is "--cpol". The two inserts
    // therefore copy the first six and the last four and leave out "--miso none".
    settings.insert(settings.end(), flags.begin(), flags.end() - 6);  // without MISO none
    settings.insert(settings.end(), flags.end() - 4, flags.end());
    const RunResult text = RunQuobe(settings);
    ASSERT_TRUE(Succeeds(text));
    // The first line that settings prints is passed on as one argument. The sample count is
    // repeated because it is not among the flags given to settings; it has to be 8000 in both runs
    // for the files to match.
    ASSERT_TRUE(Succeeds(RunQuobe({"simulate", "-o", dir.File("string.vcd"), "--samples", "8000",
                                   "--settings", Lines(text.out).at(0)})));
    // The comparison is of whole files under two different names, so a file name written into the
    // capture would break it.
    EXPECT_EQ(ReadFile(dir.File("string.vcd")), ReadFile(dir.File("flags.vcd")));
}

struct SimulateErrorCase {
    const char* name;
    // What follows "simulate" on the command line. A leading "TMP/" stands for the scratch
    // directory, which does not exist yet when the table is written.
    std::vector<std::string> args;
    // 2 for a request that is refused, 1 where the output file cannot be written.
    int status;
    const char* fragment;
};

// Cases show by name in test listings.
void PrintTo(const SimulateErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class AppSimulateError : public ::testing::TestWithParam<SimulateErrorCase> {};

TEST_P(AppSimulateError, IsOneLineAndWritesNothing) {
    ScratchDir dir;
    std::vector<std::string> args{"simulate"};
    for (const std::string& arg : GetParam().args) {
        // "TMP/sim.vcd" loses its first four characters and becomes sim.vcd inside this test's own
        // directory; other arguments pass unchanged.
        args.push_back(arg.starts_with("TMP/") ? dir.File(arg.substr(4)) : arg);
    }
    EXPECT_TRUE(FailsWith(RunQuobe(args), GetParam().status, GetParam().fragment));
    // The directory starts empty and the test puts nothing in it, so any entry would be output
    // that a failed run left behind.
    EXPECT_TRUE(dir.Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppSimulateError,
    ::testing::Values(
        SimulateErrorCase{"UnknownExtension", {"-o", "TMP/sim.txt"}, 2, "written as .vcd or .sr"},
        SimulateErrorCase{"RateBelowTheAnalyzersMinimum",
                          {"-o", "TMP/sim.vcd", "--rate", "9999"},
                          2,
                          "--rate 9999: the analyzer needs at least 10000 Hz"},
        SimulateErrorCase{"NoSamples",
                          {"-o", "TMP/sim.vcd", "--samples", "0"},
                          2,
                          "--samples: 0 is out of range; the sample count is a whole number from "
                          "1 to 1000000000"},
        // Read as a huge unsigned count, this once grew to the machine's memory.
        SimulateErrorCase{"NegativeSamples",
                          {"-o", "TMP/sim.vcd", "--samples", "-5"},
                          2,
                          "--samples: -5 is out of range"},
        SimulateErrorCase{
            "AbsurdSamples", {"-o", "TMP/sim.vcd", "--samples", "1e12"}, 2, "1e12 is out of range"},
        SimulateErrorCase{"FractionOfASample",
                          {"-o", "TMP/sim.vcd", "--samples", "1.5"},
                          2,
                          "--samples: 1.5 is not a whole number"},
        SimulateErrorCase{"RateAbove32Bits",
                          {"-o", "TMP/sim.vcd", "--rate", "5G"},
                          2,
                          "--rate: 5G is out of range; the sample rate is a whole number from 1 "
                          "to 4294967295"},
        SimulateErrorCase{
            "NoClock", {"-o", "TMP/sim.vcd", "--clock", "none"}, 2, "the Clock line is required"},
        SimulateErrorCase{"LineBeyondTheLimit",
                          {"-o", "TMP/sim.vcd", "--enable", "64"},
                          2,
                          "--enable 64: the line index must be below 64"},
        SimulateErrorCase{"SameLineTwice",
                          {"-o", "TMP/sim.vcd", "--enable", "2"},
                          2,
                          "Please select different channels for each input."},
        SimulateErrorCase{"NoDataLine",
                          {"-o", "TMP/sim.vcd", "--mosi", "none", "--miso", "none"},
                          2,
                          "Please select at least one input for either MISO or MOSI."},
        SimulateErrorCase{"MissingDirectory", {"-o", "TMP/missing/sim.vcd"}, 1, "sim.vcd: "}),
    test_support::CaseName());

}  // namespace
}  // namespace apptest

namespace apptest {
namespace {

// What another tool reads from our simulated captures: sigrok-cli's own SPI decoder must
// see the same counting words (the fourth word of each transaction is clocked while
// ENABLE is inactive, so it is missing there too).
TEST_P(AppSimulateFormat, OtherToolsOpenTheCapture) {
    // This test belongs to the AppSimulateFormat suite, so it runs once for .vcd and once for .sr,
    // although the suite is instantiated further up.
    const std::optional<std::string> sigrok_cli = test_support::FindProgram("sigrok-cli");
    if (!sigrok_cli) GTEST_SKIP() << "sigrok-cli is not installed";
    ScratchDir dir;
    const std::string capture = dir.File("sim" + GetParam());
    ASSERT_TRUE(Succeeds(RunQuobe({"simulate", "-o", capture, "--samples", "20000"})));
    std::vector<std::string> args;
    // The .sr session is sigrok's own format and needs no hint; for VCD the input format is named.
    if (GetParam() == ".vcd") args = {"-I", "vcd"};
    args.insert(args.end(), {"-i", capture, "-P", "spi:clk=CLOCK:mosi=MOSI:miso=MISO:cs=ENABLE",
                             "-A", "spi=mosi-data"});
    const RunResult words = test_support::RunProgram(*sigrok_cli, args);
    ASSERT_EQ(words.status, 0) << words.err;
    const std::vector<std::string> lines = Lines(words.out);
    ASSERT_GE(lines.size(), 6u) << words.out << words.err;
    // The size check above makes this range valid. Six words cover two transactions of three
    // visible words each: 00 to 02, then 04 to 06, with 03 lost between them.
    const std::vector<std::string> first(lines.begin(), lines.begin() + 6);
    EXPECT_EQ(first, (std::vector<std::string>{"spi-1: 00", "spi-1: 01", "spi-1: 02", "spi-1: 04",
                                               "spi-1: 05", "spi-1: 06"}));
}

}  // namespace
}  // namespace apptest
