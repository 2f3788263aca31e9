// decode on real captures and on a small fixture whose frames are known sample by sample:
// the three output forms, line names and indexes, standard input, and the bundled sample.
#include <gtest/gtest.h>

#include <ostream>
#include <set>

#include "AppTestSupport.h"
#include "Expectations.h"
#include "tests/support/CaseName.h"

namespace apptest {
namespace {

// Built while the program starts. The header that defines kFixtures is included above, so that
// string is ready before this one needs it.
const std::string kWorked = kFixtures + "/worked-example.vcd";
// Ends in a slash, so a capture's file name can be appended directly.
const std::string kAllModes = kSpiCaptures + "/allmodes/";
const std::string kMode0 = kAllModes + "spi_0x35_cpol0_cpha0_trigger_cs_falling_ok.sr";
// These captures begin inside an ENABLE period, and decode warns that it is not decoded
// (tests/report checks the warnings); --quiet leaves standard error to the failures here.
const std::vector<std::string> kLines{"--clock", "CLK",      "--mosi", "MOSI",   "--miso",
                                      "MISO",    "--enable", "CS#",    "--quiet"};
// States the clock mode in full, while kLines leaves it to the defaults or to flags added by a
// case.
const std::vector<std::string> kMode0Lines{"--clock", "CLK",      "--mosi", "MOSI",   "--miso",
                                           "MISO",    "--enable", "CS#",    "--cpol", "0",
                                           "--cpha",  "0",        "--quiet"};

// A sample is 10 ns here, so start 110 gives the time 0.00000110. Words are two bits wide: MOSI 1
// then 0 is 2, written 0x2 with a single hex digit. Frames 0 and 1 share packet 0 because they lie
// in one ENABLE period, and frame 2 opens packet 1. MISO is null because no flag names it.
TEST(AppDecodeJson, GivesEveryFieldOfTheFramesOfTheFixture) {
    const RunResult result = RunQuobe({"decode", kWorked, "--clock", "SCK", "--mosi", "MOSI",
                                       "--enable", "CS", "--bits", "2", "--json"});
    ASSERT_TRUE(Succeeds(result));
    EXPECT_EQ(result.out,
              "{\"index\":0,\"start\":110,\"end\":140,\"time\":0.00000110,\"packet\":0,"
              "\"mosi\":2,\"miso\":null,\"mosi_hex\":\"0x2\",\"miso_hex\":null,\"flags\":0}\n"
              "{\"index\":1,\"start\":150,\"end\":180,\"time\":0.00000150,\"packet\":0,"
              "\"mosi\":0,\"miso\":null,\"mosi_hex\":\"0x0\",\"miso_hex\":null,\"flags\":0}\n"
              "{\"index\":2,\"start\":310,\"end\":340,\"time\":0.00000310,\"packet\":1,"
              "\"mosi\":3,\"miso\":null,\"mosi_hex\":\"0x3\",\"miso_hex\":null,\"flags\":0}\n");
}

// Zero and "not in use" must stay distinct for a reader of the JSON: MISO is read and low, so it
// is the number 0, while MOSI, which has no flag, is null in both of its fields.
TEST(AppDecodeJson, ALineNotInUseIsNullAndALineInUseANumber) {
    const RunResult miso_only = RunQuobe({"decode", kWorked, "--clock", "SCK", "--miso", "MISO",
                                          "--enable", "CS", "--bits", "2", "--json"});
    ASSERT_TRUE(Succeeds(miso_only));
    const std::vector<std::string> lines = Lines(miso_only.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "{\"index\":0,\"start\":110,\"end\":140,\"time\":0.00000110,\"packet\":0,"
              "\"mosi\":null,\"miso\":0,\"mosi_hex\":null,\"miso_hex\":\"0x0\",\"flags\":0}");
}

TEST(AppDecodeJson, RealCaptureCarriesTheWordOnMosiInEveryFrame) {
    const RunResult result = RunQuobe(Joined({"decode", kMode0, "--json"}, kMode0Lines));
    ASSERT_TRUE(Succeeds(result));
    const std::vector<std::string> lines = Lines(result.out);
    // An empty output would pass the loop below without one check, so at least one frame is
    // required first.
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        // The number is decimal and its twin is hex: 0x35 is 3 * 16 + 5 = 53. At the default width
        // of eight bits a zero is padded to two digits, 0x00.
        EXPECT_NE(
            line.find(
                "\"mosi\":53,\"miso\":0,\"mosi_hex\":\"0x35\",\"miso_hex\":\"0x00\",\"flags\":0}"),
            std::string::npos)
            << line;
    }
}

struct ModeCase {
    const char* name;
    const char* capture;
    // Flags added after those of kLines; an empty list decodes with the default clock mode.
    std::vector<std::string> mode;
    std::vector<std::string> frames;  // the --frames lines
};

// Cases show by name in test listings.
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class AppDecodeFrames : public ::testing::TestWithParam<ModeCase> {};

// Two cases use the same mode 0 capture and differ only in --enable-at-start. With it a frame at
// 0.00000081 comes first, and the frames at 0.00000956 and 0.00001825 move from index 0 and 1 to 1
// and 2; their times and data do not change.
TEST_P(AppDecodeFrames, ListIndexTimeAndTableTextOfEachFrame) {
    const ModeCase& c = GetParam();
    // The inner call puts the line flags after the command, and the outer one adds the case's own
    // flags. One case repeats --quiet, which kLines already holds, and the run must still succeed.
    const RunResult result =
        RunQuobe(Joined(Joined({"decode", kAllModes + c.capture, "--frames"}, kLines), c.mode));
    ASSERT_TRUE(Succeeds(result));
    // Comparing whole lists fixes the number of frames and their order as well as the text, so a
    // missing or extra frame fails too.
    EXPECT_EQ(Lines(result.out), c.frames);
}

// The first ENABLE-active period of a capture that begins inside it is skipped, so these
// show one word fewer than a decoder that starts mid-transfer; --enable-at-start decodes
// it from the first sample, and where the clock is away from its idle level there the
// period is one error frame.
INSTANTIATE_TEST_SUITE_P(
    RealCaptures, AppDecodeFrames,
    ::testing::Values(ModeCase{"Mode0",
                               "spi_0x35_cpol0_cpha0_trigger_cs_falling_ok.sr",
                               {},
                               {"     0  0.00000956    MOSI: 0x35;  MISO: 0x00",
                                "     1  0.00001825    MOSI: 0x35;  MISO: 0x00"}},
                      ModeCase{"Mode0EnableAtStart",
                               "spi_0x35_cpol0_cpha0_trigger_cs_falling_ok.sr",
                               {"--enable-at-start"},
                               {"     0  0.00000081    MOSI: 0x35;  MISO: 0x00",
                                "     1  0.00000956    MOSI: 0x35;  MISO: 0x00",
                                "     2  0.00001825    MOSI: 0x35;  MISO: 0x00"}},
                      ModeCase{"Mode3",
                               "spi_0x35_cpol1_cpha1_trigger_cs_falling_ok.sr",
                               {"--cpol", "1", "--cpha", "1"},
                               {"     0  0.00000994    MOSI: 0x35;  MISO: 0x00",
                                "     1  0.00001900    MOSI: 0x35;  MISO: 0x00"}},
                      ModeCase{"LsbFirst",
                               "spi_0x5a6b7c8d9e_cpol0_cpha1_trigger_cs_falling_lsbfirst_ok.sr",
                               {"--cpha", "1", "--lsb-first"},
                               {"     0  0.00003331    MOSI: 0x5A;  MISO: 0x00",
                                "     1  0.00003900    MOSI: 0x6B;  MISO: 0x00",
                                "     2  0.00004469    MOSI: 0x7C;  MISO: 0x00",
                                "     3  0.00005038    MOSI: 0x8D;  MISO: 0x00",
                                "     4  0.00005606    MOSI: 0x9E;  MISO: 0x00"}},
                      // The clock is high at sample 0, away from mode 1's idle level.
                      ModeCase{"ClockNotIdleAtTheStart",
                               "spi_0x5a6b7c8d9e_cpol0_cpha1_trigger_none_incomplete.sr",
                               {"--cpha", "1", "--enable-at-start", "--quiet"},
                               {"     0  0.00000000    error: settings mismatch",
                                "     1  0.00001063    MOSI: 0x5A;  MISO: 0x00",
                                "     2  0.00001631    MOSI: 0x6B;  MISO: 0x00",
                                "     3  0.00002200    MOSI: 0x7C;  MISO: 0x00",
                                "     4  0.00002769    MOSI: 0x8D;  MISO: 0x00",
                                "     5  0.00003338    MOSI: 0x9E;  MISO: 0x00",
                                "     6  0.00004275    MOSI: 0x5A;  MISO: 0x00",
                                "     7  0.00004844    MOSI: 0x6B;  MISO: 0x00",
                                "     8  0.00005413    MOSI: 0x7C;  MISO: 0x00"}}),
    test_support::CaseName());

TEST(AppDecodeBase, FramesFollowTheDisplayBase) {
    const std::vector<std::string> flags{"--clock", "SCK",    "--mosi", "MOSI",    "--enable",
                                         "CS",      "--bits", "2",      "--frames"};
    // Builds the expected output for three data texts. Index and time stay fixed, since the base
    // may change only how a word is written.
    const auto frames = [](const char* a, const char* b, const char* c) {
        return std::string("     0  0.00000110    MOSI: ") + a +
               "\n     1  0.00000150    MOSI: " + b + "\n     2  0.00000310    MOSI: " + c + "\n";
    };
    // Without --base the words are hex. The same first word, 2, then reads 2 in decimal and 0b10
    // in binary, where zeros are padded to the word width, as in 0b00.
    EXPECT_EQ(RunQuobe(Joined({"decode", kWorked}, flags)).out, frames("0x2", "0x0", "0x3"));
    EXPECT_EQ(RunQuobe(Joined({"decode", kWorked, "--base", "dec"}, flags)).out,
              frames("2", "0", "3"));
    EXPECT_EQ(RunQuobe(Joined({"decode", kWorked, "--base", "bin"}, flags)).out,
              frames("0b10", "0b00", "0b11"));
}

TEST(AppDecodeExport, IsTheTranscriptWithBothDataLinesAndTheCsvWithOne) {
    const RunResult both = RunQuobe(Joined({"decode", kMode0}, kMode0Lines));
    ASSERT_TRUE(Succeeds(both));
    EXPECT_NE(both.out.find("[0000] 0.00000956"), std::string::npos) << both.out;

    const RunResult mosi_only =
        RunQuobe({"decode", kMode0, "--clock", "CLK", "--mosi", "MOSI", "--enable", "CS#", "-q"});
    ASSERT_TRUE(Succeeds(mosi_only));
    // The MISO column stays although the line is not in use: each row ends in a comma with nothing
    // after it, so every row has the four fields of the header. The default clock mode yields the
    // same first time, 0.00000956, as the transcript above.
    EXPECT_EQ(mosi_only.out,
              "Time [s],Packet ID,MOSI,MISO\n0.00000956,0,0x35,\n0.00001825,1,0x35,\n");
}

TEST(AppDecodeExport, ToAFileIsWhatStandardOutputGets) {
    ScratchDir dir;
    const std::string target = dir.File("transcript.txt");
    // The target exists beforehand, so the test also shows that an export replaces an older file
    // completely and does not append to it.
    WriteFile(target, "an older export\n");
    const RunResult to_file = RunQuobe(Joined({"decode", kMode0, "-o", target}, kMode0Lines));
    ASSERT_TRUE(Succeeds(to_file));
    EXPECT_TRUE(to_file.out.empty());
    // A target of "-" means standard output, and its text must match the file byte for byte.
    EXPECT_EQ(ReadFile(target), RunQuobe(Joined({"decode", kMode0, "-o", "-"}, kMode0Lines)).out);
    // Nothing but the target may be left in the directory, so a helper file made during writing
    // would have to be gone by now.
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"transcript.txt"});
}

// Indexes count from 0: CLK is 4, MOSI 2, MISO 3 and CS# 5. The second run also leaves out --cpol
// and --cpha, so equal output shows that both default to 0.
TEST(AppDecodeLines, IndexesAndNamesSelectTheSameLines) {
    const RunResult by_name = RunQuobe(Joined({"decode", kMode0, "--json"}, kMode0Lines));
    const RunResult by_index = RunQuobe({"decode", kMode0, "--json", "--clock", "4", "--mosi", "2",
                                         "--miso", "3", "--enable", "5", "--quiet"});
    // Equal outputs prove little if both runs failed and printed nothing, so success is required
    // first.
    ASSERT_TRUE(Succeeds(by_index));
    EXPECT_EQ(by_index.out, by_name.out);
}

// Standard input has no file name whose ending could tell the format, and no --format is given, so
// the VCD has to be recognised from its content.
TEST(AppDecodeInput, StandardInputIsReadAsTheFileIs) {
    const std::vector<std::string> flags{"--clock", "SCK",    "--mosi", "MOSI",  "--enable",
                                         "CS",      "--bits", "2",      "--json"};
    RunOptions options;
    options.input = ReadFile(kWorked);
    const RunResult piped = RunQuobe(Joined({"decode", "-"}, flags), options);
    ASSERT_TRUE(Succeeds(piped));
    EXPECT_EQ(piped.out, RunQuobe(Joined({"decode", kWorked}, flags)).out);
}

TEST(AppDemo, PrintsTheTranscriptOfTheBundledSample) {
    const RunResult result = RunQuobe({"demo"});
    // Only the status is asserted, because this run is expected to write a warning. Standard
    // output still has to equal the stored transcript exactly, so the warning may not mix with it.
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, ReadFile(kSampleTranscript));
    // The sample holds one period that begins with the clock high (examples/README.md).
    EXPECT_EQ(result.err,
              "quobe-spi: warning: " + kSample +
                  ": 1 ENABLE period was skipped as a settings mismatch (error frame): the clock "
                  "was not at its idle level when ENABLE became active; the first at "
                  "0.00166806 s\n");
}

}  // namespace
}  // namespace apptest
