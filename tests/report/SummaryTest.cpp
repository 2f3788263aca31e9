// `quobe-spi summary` on the bundled sample, a small fixture and shared captures, in both
// forms, against golden files (the capture's path written as CAPTURE); and its counts
// against the frames that decode writes for the same capture.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/CaseName.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Files.h"
#include "tests/support/Golden.h"
#include "tests/support/Paths.h"

namespace {

using test_support::RunQuobe;
using test_support::RunResult;

// Runs the quobe program on each capture below and checks what its summary command prints. One
// test compares the text and JSON forms with stored golden files, after the capture's path has
// been replaced; the other recounts the frames from a separate decode run. This helper builds the
// command lines, putting the case's flags after the fixed arguments, so both commands read the
// capture with the same settings.
std::vector<std::string> With(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Makes the output independent of where the captures lie. The search resumes at the start of the
// replacement, so the path must not be empty or occur within the word CAPTURE, or the loop would
// not end.
std::string WithoutPath(std::string text, const std::string& path) {
    for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at)) {
        text.replace(at, path.size(), "CAPTURE");
    }
    return text;
}

// The flags go to decode as well as summary, so a case may use only flags that both commands
// accept.
struct SummaryCase {
    std::string name;
    std::string golden;  // golden/GOLDEN.txt and golden/GOLDEN.json
    std::string capture;
    std::vector<std::string> flags;
};

// Cases show by name in test listings.
void PrintTo(const SummaryCase& c, std::ostream* os) {
    *os << c.name;
}

class Summary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(Summary, MatchesItsGoldenFilesInBothForms) {
    const SummaryCase& c = GetParam();
    const RunResult text = RunQuobe(With({"summary", c.capture, "--quiet"}, c.flags));
    ASSERT_EQ(text.status, 0) << text.err;
    test_support::ExpectMatchesGolden(WithoutPath(text.out, c.capture),
                                      QUOBE_REPORT_GOLDEN "/" + c.golden + ".txt");
    const RunResult json = RunQuobe(With({"summary", c.capture, "--quiet", "--json"}, c.flags));
    ASSERT_EQ(json.status, 0) << json.err;
    test_support::ExpectMatchesGolden(WithoutPath(json.out, c.capture),
                                      QUOBE_REPORT_GOLDEN "/" + c.golden + ".json");
}

// Checks summary against a second command rather than a stored file, so golden files recorded with
// wrong counts would still be caught here.
TEST_P(Summary, CountsTheFramesThatDecodeWrites) {
    const SummaryCase& c = GetParam();
    const RunResult summary = RunQuobe(With({"summary", c.capture, "--quiet", "--json"}, c.flags));
    const RunResult frames = RunQuobe(With({"decode", c.capture, "--quiet", "--json"}, c.flags));
    ASSERT_EQ(summary.status, 0) << summary.err;
    ASSERT_EQ(frames.status, 0) << frames.err;
    const nlohmann::json figures = nlohmann::json::parse(summary.out);
    unsigned long data_frames = 0;
    unsigned long error_frames = 0;
    for (const std::string& line : test_support::Lines(frames.out)) {
        // The conditional picks the counter itself, and the += applies to it: flags of 0 count as
        // a data frame, any other value as an error frame.
        const nlohmann::json frame = nlohmann::json::parse(line);
        (frame["flags"] == 0 ? data_frames : error_frames) += 1;
    }
    EXPECT_EQ(figures["frames"], data_frames + error_frames);
    EXPECT_EQ(figures["error_frames"], error_frames);
    // A null word count is passed over. Otherwise it must equal the data frames alone: three data
    // frames and one error frame give 4 frames, 1 error frame and 3 words.
    for (const char* line : {"mosi_words", "miso_words"}) {
        if (!figures[line].is_null()) {
            EXPECT_EQ(figures[line], data_frames) << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Captures, Summary,
    ::testing::Values(
        SummaryCase{"ReaderSession", "reader-session", test_support::kSample,
                    test_support::kSampleFlags},
        SummaryCase{"Bus",
                    "bus",
                    QUOBE_REPORT_FIXTURES "/bus.vcd",
                    {"--clock", "CLK", "--mosi", "MOSI", "--enable", "CS", "--bits", "2"}},
        // Nothing decoded: the only period is the one the capture begins in.
        SummaryCase{"SpiCountMsb",
                    "spi-count-msb",
                    test_support::kSpiCaptures + "/spi-count-msb.sr",
                    {"--clock", "0", "--mosi", "2", "--enable", "1"}},
        // The periods the captures begin in decoded from their first sample: more frames,
        // the same ENABLE figures (the line as captured).
        SummaryCase{"BusFromItsStart",
                    "bus-enable-at-start",
                    QUOBE_REPORT_FIXTURES "/bus.vcd",
                    {"--clock", "CLK", "--mosi", "MOSI", "--enable", "CS", "--bits", "2",
                     "--enable-at-start"}},
        SummaryCase{"SpiCountMsbFromItsStart",
                    "spi-count-msb-enable-at-start",
                    test_support::kSpiCaptures + "/spi-count-msb.sr",
                    {"--clock", "0", "--mosi", "2", "--enable", "1", "--enable-at-start"}},
        // Without ENABLE, the load is the time covered by words.
        SummaryCase{
            "Mode0WithoutEnable",
            "mode0-without-enable",
            test_support::kSpiCaptures + "/allmodes/spi_0x5a_cpol0_cpha0_trigger_none_ok.sr",
            {"--clock", "CLK", "--miso", "MISO"}},
        SummaryCase{"Width40",
                    "40bit",
                    test_support::kSpiCaptures + "/wordwidths/40bit_spi.sr",
                    {"--clock", "CLK", "--mosi", "MOSI", "--enable", "CS#", "--bits", "40"}}),
    test_support::CaseName());

}  // namespace
