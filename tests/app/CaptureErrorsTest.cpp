// Captures that cannot be read or do not hold the lines asked for: one error line naming
// the file, status 1 when the file cannot be read and 2 when its content is wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "AppTestSupport.h"
#include "Expectations.h"
#include "tests/support/CaseName.h"

namespace apptest {
namespace {

// Runs decode on `capture`. A caller's `lines` replace the default clock and MOSI flags as a whole
// and are not added to them, so a test that changes one line has to name the others again.
RunResult Decode(const std::string& capture,
                 std::vector<std::string> lines = {"--clock", "CLK", "--mosi", "MOSI"}) {
    std::vector<std::string> args{"decode", capture};
    args.insert(args.end(), lines.begin(), lines.end());
    return RunQuobe(args);
}

TEST(AppCaptureLines, AnUnknownNameIsAUsageErrorListingTheLines) {
    EXPECT_TRUE(FailsWith(Decode(kRealSession, {"--clock", "SCLK", "--mosi", "MOSI"}), 2,
                          kRealSession +
                              ": no line \"SCLK\" for --clock (did you mean CLK?); the capture's "
                              "lines are: 0, 1, MOSI, MISO, CLK, CS#, 6, 7"));
}

TEST(AppCaptureLines, AnIndexPastTheLastLineIsAUsageError) {
    // The session has eight lines, 0 to 7, so 8 is the first index past the end. It is looked up
    // like a name and reported in the same words.
    EXPECT_TRUE(FailsWith(Decode(kRealSession, {"--clock", "CLK", "--miso", "8"}), 2,
                          "no line \"8\" for --miso"));
}

TEST(AppCaptureFile, MissingOrADirectoryIsAnInputFailure) {
    EXPECT_TRUE(FailsWith(Decode("/nonexistent/spi.sr"), 1,
                          "/nonexistent/spi.sr: cannot open: No such file or directory"));
    ScratchDir dir;
    // A directory exists, yet it cannot be read as a capture, so it counts as an input failure
    // with status 1 and not as wrong content. Only the path at the start of the message is fixed
    // here; the reason after it is left open.
    EXPECT_TRUE(FailsWith(Decode(dir.Path()), 1, dir.Path() + ": "));
    EXPECT_TRUE(FailsWith(RunQuobe({"info", "/nonexistent/spi.vcd"}), 1, "/nonexistent/spi.vcd: "));
}

// One bad capture, written to a scratch directory under `file_name`. `content` is ignored when
// `cut_real_capture` is set.
struct MalformedCase {
    const char* name;
    const char* file_name;
    std::string content;
    bool cut_real_capture = false;  // instead of `content`: the real capture cut in half
};

// Cases show by name in test listings.
void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

class AppMalformedCapture : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(AppMalformedCapture, IsRefusedWithStatus2AndLeavesNoOutput) {
    ScratchDir dir;
    const std::string path = dir.File(GetParam().file_name);
    if (GetParam().cut_real_capture) {
        // A session is a zip archive, and a zip keeps its central directory at the end. The first
        // half therefore starts like a proper archive but has lost the index of its entries.
        const std::string whole = ReadFile(kRealSession);
        WriteFile(path, whole.substr(0, whole.size() / 2));
    } else {
        WriteFile(path, GetParam().content);
    }
    // The scratch directory is new, so out.txt can exist after the run only if decode created it.
    // That makes the check below proof that a refused capture leaves no empty or partial output
    // behind.
    const std::string target = dir.File("out.txt");
    EXPECT_TRUE(
        FailsWith(RunQuobe({"decode", path, "--clock", "CLK", "--mosi", "MOSI", "-o", target}), 2,
                  path + ": "));
    EXPECT_FALSE(Exists(target));
    // The info command has to refuse the same file with the same status, though it is given no
    // line flags.
    EXPECT_TRUE(FailsWith(RunQuobe({"info", path}), 2, path + ": "));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppMalformedCapture,
    ::testing::Values(MalformedCase{"TruncatedZip", "cut.sr", "", true},
                      MalformedCase{"NotAZip", "text.sr", "this is not a sigrok session\n"},
                      MalformedCase{"VcdWithoutHeader", "bad.vcd", "#0\n1!\n#10\n0!\n"},
                      MalformedCase{"EmptyFile", "empty.vcd", ""}),
    test_support::CaseName());

TEST(AppCaptureFile, RawSamplesNeedARate) {
    ScratchDir dir;
    const std::string path = dir.File("samples.bin");
    // The length is given because the last sample is a zero byte. Without it the string would end
    // at that byte and hold three samples of one byte where four are meant.
    WriteFile(path, std::string("\x01\x03\x02\x00", 4));
    // Format, unit size and both lines are given, which leaves the sample rate as the one thing
    // the command lacks.
    EXPECT_TRUE(FailsWith(RunQuobe({"decode", path, "--format", "raw", "--unitsize", "1", "--clock",
                                    "0", "--mosi", "1"}),
                          2, path + ": "));
}

// x and z states are told for the lines that are read; a wire that no flag names is not
// looked at.
TEST(AppCaptureFile, AWarningNamesTheFileAndDecodingGoesOn) {
    ScratchDir dir;
    const std::string path = dir.File("unknown-states.vcd");
    std::string capture = ReadFile(kFixtures + "/worked-example.vcd");
    // Replaces three characters by three, so the rest of the VCD stays as it was. If the fixture
    // ever loses this text, find returns npos and replace throws, so the test cannot go on with an
    // unchanged capture.
    capture.replace(capture.find("0\"\n"), 3, "x\"\n");  // MISO starts unknown
    WriteFile(path, capture);
    const std::vector<std::string> flags = {"decode",   path, "--clock", "SCK", "--mosi",  "MOSI",
                                            "--enable", "CS", "--bits",  "2",   "--frames"};
    // With MISO read, the unknown state costs one warning and no frames: the status stays 0, all
    // three words are listed, and MISO shows 0x0 in each.
    const RunResult read = RunQuobe(Joined(flags, {"--miso", "MISO"}));
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.out,
              "     0  0.00000110    MOSI: 0x2;  MISO: 0x0\n"
              "     1  0.00000150    MOSI: 0x0;  MISO: 0x0\n"
              "     2  0.00000310    MOSI: 0x3;  MISO: 0x0\n");
    const std::vector<std::string> warnings = Lines(read.err);
    // Asserted, not expected, because warnings[0] is read next and must exist.
    ASSERT_EQ(warnings.size(), 1u) << read.err;
    EXPECT_TRUE(warnings[0].starts_with("quobe-spi: warning: " + path + ": ")) << warnings[0];
    EXPECT_NE(warnings[0].find("MISO"), std::string::npos) << warnings[0];

    // The same file and flags without --miso. The frames keep their times and MOSI values, the
    // MISO column goes, and standard error must be empty.
    const RunResult unread = RunQuobe(flags);
    EXPECT_EQ(unread.status, 0);
    EXPECT_EQ(unread.out,
              "     0  0.00000110    MOSI: 0x2\n     1  0.00000150    MOSI: 0x0\n     2  "
              "0.00000310    MOSI: 0x3\n");
    EXPECT_EQ(unread.err, "");
}

// A session has its own rate: --rate on one is refused with one line in every command that
// reads a capture; a VCD is resampled to it.
TEST(AppCaptureFile, RateIsRefusedOnASessionAndResamplesAVcd) {
    // One rate is below the session's 16 MHz and another is twice that; both are refused with the
    // same message, so a rate that fits the session's own evenly gets no exception.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"info", kRealSession, "--rate", "1000"},
          std::vector<std::string>{"decode", kRealSession, "--clock", "CLK", "--mosi", "MOSI",
                                   "--rate", "1000"},
          std::vector<std::string>{"summary", kRealSession, "--clock", "CLK", "--mosi", "MOSI",
                                   "--rate", "32000000"}}) {
        EXPECT_TRUE(FailsWith(RunQuobe(command), 2,
                              kRealSession +
                                  ": the session gives its own sample rate (16 MHz); --rate is "
                                  "for VCD files and raw samples"))
            << command[0];
    }
    const std::string vcd = QUOBE_SOURCE_DIR "/tests/capture/fixtures/acquired-40mhz.vcd";
    // Resampling keeps the time span and changes the number of samples: 1000 samples at 20 MHz
    // cover 50 microseconds. The rate and the count are checked together, since a new rate printed
    // over the old samples would be wrong.
    const RunResult halved = RunQuobe({"info", vcd, "--rate", "20000000"});
    ASSERT_TRUE(Succeeds(halved));
    EXPECT_NE(halved.out.find("20 MHz (20000000 Hz)"), std::string::npos) << halved.out;
    EXPECT_NE(halved.out.find("samples      1000\n"), std::string::npos) << halved.out;
}

TEST(AppCaptureFile, InfoSummarisesARealCapture) {
    const RunResult result = RunQuobe({"info", kRealSession});
    ASSERT_TRUE(Succeeds(result));
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "file         " + kRealSession);
    EXPECT_NE(result.out.find("16 MHz (16000000 Hz)"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("samples      500\n"), std::string::npos) << result.out;
    // The index in the first column, 4, is the one that --clock accepts for CLK and agrees with
    // its place in the list that an unknown line name produces.
    EXPECT_NE(result.out.find("  4      CLK   low      60\n"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace apptest
