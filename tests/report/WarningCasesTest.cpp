// The warnings of the real quobe-spi on captures where something is not decoded, one line
// per kind with its count and first time, and none on clean traffic; --quiet silences them
// and changes nothing else. (tests/peer/expected_warnings.tsv holds those of every shared
// capture.)
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/CaseName.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Files.h"
#include "tests/support/Paths.h"
#include "tests/support/ScratchDir.h"

namespace {

using test_support::kSample;
using test_support::kSampleFlags;
using test_support::Lines;
using test_support::RunQuobe;
using test_support::RunResult;

const std::string kBus = QUOBE_REPORT_FIXTURES "/bus.vcd";
const std::vector<std::string> kBusFlags{"--clock",  "CLK", "--mosi", "MOSI",
                                         "--enable", "CS",  "--bits", "2"};
const std::string kWorked = QUOBE_SOURCE_DIR "/tests/app/fixtures/worked-example.vcd";
// Mode 0, chip select inactive at sample 0; lines 0 and 1 stay high throughout.
const std::string kModeZero =
    test_support::kSpiCaptures + "/allmodes/spi_0x5a_cpol0_cpha0_trigger_none_ok.sr";
const std::string kWidth16 = test_support::kSpiCaptures + "/wordwidths/16bit_spi.sr";
const std::string kWidth9 = test_support::kSpiCaptures + "/wordwidths/9bit_spi.sr";
const std::string kNoneIncomplete =
    test_support::kSpiCaptures +
    "/allmodes/spi_0x5a6b7c8d9e_cpol0_cpha1_trigger_none_incomplete.sr";

std::vector<std::string> With(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

struct WarningCase {
    std::string name;
    std::string capture;
    std::vector<std::string> flags;
    std::vector<std::string> warnings;  // after "quobe-spi: warning: CAPTURE: "
};

const char* const kSampleSkip =
    "1 ENABLE period was skipped as a settings mismatch (error frame): the clock was not at "
    "its idle level when ENABLE became active; the first at 0.00166806 s";

// Cases show by name in test listings.
void PrintTo(const WarningCase& c, std::ostream* os) {
    *os << c.name;
}

class Warnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(Warnings, AreOneLinePerKindAndGoWithQuiet) {
    const WarningCase& c = GetParam();
    const std::vector<std::string> args = With({"decode", c.capture, "--json"}, c.flags);
    const RunResult run = RunQuobe(args);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> expected;
    for (const std::string& w : c.warnings) {
        expected.push_back("quobe-spi: warning: " + c.capture + ": " + w);
    }
    EXPECT_EQ(Lines(run.err), expected);

    // The count of skipped periods is that of the error frames that --json marks by flags.
    std::size_t error_frames = 0;
    for (const std::string& line : Lines(run.out)) {
        if (line.find("\"flags\":129}") != std::string::npos) ++error_frames;
    }
    std::size_t warned = 0;
    for (const std::string& w : c.warnings) {
        if (w.find(" skipped as ") != std::string::npos) warned = std::stoul(w);
    }
    EXPECT_EQ(error_frames, warned);

    const RunResult quiet = RunQuobe(With(args, {"--quiet"}));
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, run.out);
}

INSTANTIATE_TEST_SUITE_P(
    Captures, Warnings,
    ::testing::Values(
        WarningCase{"CleanSample16Bit",
                    kWidth16,
                    {"--clock", "CLK", "--mosi", "MOSI", "--enable", "CS#", "--bits", "16"},
                    {}},
        WarningCase{"CleanFixture",
                    kWorked,
                    {"--clock", "SCK", "--mosi", "MOSI", "--enable", "CS", "--bits", "2"},
                    {}},
        // Without ENABLE nothing frames the traffic, and nothing is skipped.
        WarningCase{"CleanWithoutEnable", kModeZero, {"--clock", "CLK", "--mosi", "MOSI"}, {}},
        WarningCase{"SampleWithItsSkippedPeriod", kSample, kSampleFlags, {kSampleSkip}},
        // A window is a capture that begins at --from: ENABLE active there (even on the
        // sample where it falls) skips that period, as the analyzer does.
        WarningCase{
            "WindowBeginsWhereEnableFalls",
            kWorked,
            {"--clock", "SCK", "--mosi", "MOSI", "--enable", "CS", "--bits", "2", "--from", "@100"},
            {"the window begins inside an ENABLE period, which is not decoded (4 sampling "
             "edges, up to 2 words); ENABLE stays active until 0.00000190 s; --enable-at-start "
             "decodes it"}},
        WarningCase{
            "WindowBeginsBeforeEnableFalls",
            kWorked,
            {"--clock", "SCK", "--mosi", "MOSI", "--enable", "CS", "--bits", "2", "--from", "@95"},
            {}},
        WarningCase{"BeginsInsideAPeriodAndSkipsOne",
                    kBus,
                    kBusFlags,
                    {"the capture begins inside an ENABLE period, which is not decoded (2 "
                     "sampling edges, up to 1 word); ENABLE stays active until 0.000050 s; "
                     "--enable-at-start decodes it",
                     "1 ENABLE period was skipped as a settings mismatch (error frame): the "
                     "clock was not at its idle level when ENABLE became active; the first at "
                     "0.000400 s"}},
        // With the period under way decoded from the first sample, it is not told.
        WarningCase{"BeginsInsideAPeriodDecodedFromThere",
                    kBus,
                    With(kBusFlags, {"--enable-at-start"}),
                    {"1 ENABLE period was skipped as a settings mismatch (error frame): the "
                     "clock was not at its idle level when ENABLE became active; the first at "
                     "0.000400 s"}},
        WarningCase{"WindowBeginsWhereEnableFallsDecodedFromThere",
                    kWorked,
                    {"--clock", "SCK", "--mosi", "MOSI", "--enable", "CS", "--bits", "2", "--from",
                     "@100", "--enable-at-start"},
                    {}},
        // The clock high at sample 0 in mode 1: that period is an error frame.
        WarningCase{"BeginsInsideAPeriodAwayFromIdle",
                    kNoneIncomplete,
                    {"--clock", "CLK", "--mosi", "MOSI", "--enable", "CS#", "--cpha", "1",
                     "--enable-at-start"},
                    {"1 ENABLE period was skipped as a settings mismatch (error frame): the "
                     "clock was not at its idle level when ENABLE became active; the first at "
                     "0.00000000 s"}},
        // ENABLE never ends the period the capture begins in, away from idle.
        WarningCase{"StartPeriodNeverEnds",
                    kWidth9,
                    {"--clock", "CLK", "--mosi", "MOSI", "--enable", "CS#", "--bits", "9",
                     "--enable-at-start"},
                    {"nothing was decoded: the capture begins inside an ENABLE period with the "
                     "clock away from its idle level, which makes that period an error frame, "
                     "and ENABLE never ends it (check --cpol, or leave out --enable-at-start)"}},
        WarningCase{"WrongClockPolarity",
                    kSample,
                    With(kSampleFlags, {"--cpol", "1"}),
                    {"16 of 17 ENABLE periods were skipped as settings mismatches (error "
                     "frames): the clock was not at its idle level when ENABLE became active; "
                     "the first at 0.00002500 s. All 16 began with the clock low, its idle "
                     "level with --cpol 0 (check --cpol)"}},
        WarningCase{"WrongEnablePolarity",
                    kSample,
                    With(kSampleFlags, {"--enable-active-high"}),
                    {"nothing was decoded: the clock has 1 edge while ENABLE is active and 673 "
                     "while it is not (check the ENABLE polarity, --enable-active-high)"}},
        WarningCase{"WordTooWide",
                    kSample,
                    With(kSampleFlags, {"--bits", "64"}),
                    {kSampleSkip,
                     "nothing was decoded: the clock never gives a whole 64-bit word while "
                     "ENABLE is active (check --bits)"}},
        WarningCase{"WordTooWideWithoutEnable",
                    kModeZero,
                    {"--clock", "CLK", "--mosi", "MOSI", "--bits", "64"},
                    {"nothing was decoded: the clock never gives a whole 64-bit word (check "
                     "--bits)"}},
        WarningCase{"EnableNeverActive",
                    kModeZero,
                    {"--clock", "CLK", "--mosi", "MOSI", "--enable", "0"},
                    {"nothing was decoded: ENABLE never becomes active (check --enable)"}},
        WarningCase{"ClockWithoutEdges",
                    kModeZero,
                    {"--clock", "1", "--mosi", "MOSI"},
                    {"nothing was decoded: the clock line has no edges (check --clock)"}},
        // A clock line that rests high while mode 0 wants it low: every period skipped.
        WarningCase{"ClockNeverIdle",
                    kModeZero,
                    {"--clock", "1", "--mosi", "MOSI", "--enable", "CS#"},
                    {"3 of 3 ENABLE periods were skipped as settings mismatches (error frames): "
                     "the clock was not at its idle level when ENABLE became active; the first "
                     "at 0.00000125 s. All 3 began with the clock high, its idle level with "
                     "--cpol 1 (check --cpol)",
                     "nothing was decoded: every ENABLE period began with the clock away from "
                     "its idle level (check --clock, and try --cpol 1)"}}),
    test_support::CaseName());

// --frames names an error frame as the warning does, where the plug-in's table text would
// read as a zero word; the warning gives the count and the time of the first.
TEST(Warnings, NameTheErrorFrameInTheFrameListAsTheyDo) {
    const RunResult frames = RunQuobe(With({"decode", kSample, "--frames"}, kSampleFlags));
    ASSERT_EQ(frames.status, 0) << frames.err;
    const std::vector<std::string> lines = Lines(frames.out);
    ASSERT_GT(lines.size(), 27u);
    EXPECT_EQ(lines[27], "    27  0.00166806    error: settings mismatch");
    EXPECT_EQ(frames.err, "quobe-spi: warning: " + kSample + ": " + kSampleSkip + "\n");
}

// view and summary decode as decode does and warn alike, with the period the capture
// begins in decoded or not.
TEST(Warnings, AreTheSameForViewAndSummary) {
    for (const std::vector<std::string>& flags :
         {kBusFlags, With(kBusFlags, {"--enable-at-start"})}) {
        SCOPED_TRACE(flags.back());
        const RunResult decode = RunQuobe(With({"decode", kBus}, flags));
        ASSERT_EQ(decode.status, 0) << decode.err;
        ASSERT_FALSE(decode.err.empty());
        const RunResult summary = RunQuobe(With({"summary", kBus}, flags));
        EXPECT_EQ(summary.status, 0) << summary.err;
        EXPECT_EQ(summary.err, decode.err);
        test_support::ScratchDir scratch;
        const RunResult view =
            RunQuobe(With({"view", kBus, "-o", scratch.File("bus.html")}, flags));
        EXPECT_EQ(view.status, 0) << view.err;
        EXPECT_EQ(view.err, decode.err);
    }
}

// The reader's warnings go with --quiet too (x and z states in a VCD).
TEST(Warnings, QuietSilencesTheReadersWarningsToo) {
    test_support::ScratchDir scratch;
    const std::string capture = scratch.File("xz.vcd");
    test_support::WriteFile(capture,
                            "$timescale 1 us $end\n$scope module top $end\n"
                            "$var wire 1 ! CLK $end\n$var wire 1 \" MOSI $end\n$upscope $end\n"
                            "$enddefinitions $end\n#0\n0!\nx\"\n#10\n1!\n#20\n0!\n#30\n");
    const std::vector<std::string> args{"decode", capture, "--clock", "CLK",
                                        "--mosi", "MOSI",  "--bits",  "1"};
    const RunResult loud = RunQuobe(args);
    ASSERT_EQ(loud.status, 0) << loud.err;
    EXPECT_NE(loud.err.find("is x, z or unknown"), std::string::npos) << loud.err;
    const RunResult quiet = RunQuobe(With(args, {"--quiet"}));
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, loud.out);
}

// A capture on a pipe that is still being written: a kind's first event is told as soon as
// the decode reaches it, and its line with the count once the capture has ended.
TEST(Warnings, OfALiveCaptureComeAtTheFirstEventAndWithTheCountAtTheEnd) {
    const std::string text = test_support::ReadFile(kBus);
    // A VCD's values at a time are complete at the next timestamp: the rest begins with the
    // one after ENABLE's edge at 700.
    const std::size_t rest = text.find("#710\n");
    ASSERT_NE(rest, std::string::npos);
    test_support::ChildProcess child(test_support::kQuobeProgram,
                                     With({"decode", "-", "--json"}, kBusFlags));
    // Through the period skipped at 400..500, and the next one's start.
    child.Write(text.substr(0, rest));
    const std::string first_skip =
        "quobe-spi: warning: standard input: an ENABLE period was skipped at 0.000400 s as a "
        "settings mismatch: the clock was not at its idle level when ENABLE became active (an "
        "error frame; the count follows at the end)\n";
    ASSERT_TRUE(child.ReadErrorUntil(first_skip));
    child.Write(text.substr(rest));
    const RunResult run = child.Finish();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "quobe-spi: warning: standard input: the capture begins inside an ENABLE period, "
              "which is not decoded (--enable-at-start decodes it; more at the end)\n" +
                  first_skip +
                  "quobe-spi: warning: standard input: the capture begins inside an ENABLE "
                  "period, which is not decoded (2 sampling edges, up to 1 word); ENABLE stays "
                  "active until 0.000050 s; --enable-at-start decodes it\n"
                  "quobe-spi: warning: standard input: 1 ENABLE period was skipped as a settings "
                  "mismatch (error frame): the clock was not at its idle level when ENABLE "
                  "became active; the first at 0.000400 s\n");
    EXPECT_EQ(test_support::Lines(run.out).size(), 4u);
}

}  // namespace
