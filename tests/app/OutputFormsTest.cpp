// The outputs that scripts read: decode --json read back by a JSON parser (times as
// numbers, 64-bit words exact through their hex texts), info --json, and decode --table
// with error frames, lines not in use and CSV quoting.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "AppTestSupport.h"
#include "Expectations.h"
#include "JsonLines.h"
#include "app/output/FrameTable.h"
#include "tests/support/CaseName.h"

namespace apptest {
namespace {

using nlohmann::json;

// Its second period begins with the clock high: decode warns of the error frame
// (tests/report checks the warnings), and -q leaves standard error to failures here.
const std::string kTableWords = kFixtures + "/table-words.vcd";
const std::string kWideWords = kFixtures + "/wide-words.vcd";
// All four lines in use. A test that needs MOSI or MISO left out spells its own flags, because a
// column or field is empty only when its line is not given.
const std::vector<std::string> kBus{"--clock", "SCK",  "--mosi",   "MOSI",
                                    "--miso",  "MISO", "--enable", "CS"};

// Builds the expected text from the number: `digits` goes to printf as the `*` width, so zeros pad
// the digits but the 0x prefix is not counted. Hex(0x5, 2) gives 0x05. The longest text, 0x with
// 16 digits, fits the buffer with its terminator.
std::string Hex(std::uint64_t word, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%0*" PRIX64, digits, word);
    return text;
}

TEST(JsonFrames, TimesAreNumbersWithTheDigitsOfTheTimeText) {
    const RunResult result =
        RunQuobe(Joined({"decode", kSample, "--json", "--quiet"}, kSampleFlags));
    ASSERT_TRUE(Succeeds(result));
    // Checked in the raw text, since parsing to a double loses how many digits were written: 412 /
    // 16 MHz is 25.75 us, which is 0.00002575 s.
    EXPECT_NE(result.out.find("\"start\":412,\"end\":472,\"time\":0.00002575,"), std::string::npos);
    const std::vector<json> frames = JsonLines(result);
    ASSERT_FALSE(frames.empty());
    constexpr double kRate = 16e6;
    for (const json& frame : frames) {
        // The parser takes a number without a fraction or exponent as an integer, so this also
        // holds every time to being written as a decimal.
        ASSERT_TRUE(frame["time"].is_number_float()) << frame;
        // Eight places at 16 MHz: within half of the last place of start / rate.
        EXPECT_NEAR(frame["time"].get<double>(), frame["start"].get<double>() / kRate, 0.51e-8)
            << frame;
    }
}

// Compares two fields of the same frame, the number and its hex text, so it proves that they
// agree, not that the word is the right one; the next test holds the exact words. Digits are a
// quarter of the bits, so 64 bits give 16. A null word would make get throw, so both lines must be
// in use here.
TEST(JsonFrames, HexTextsAreThoseOfTheWordWidth) {
    struct Case {
        std::string capture;
        std::vector<std::string> flags;
        int digits;
    };
    const std::vector<Case> cases{
        {kSample, kSampleFlags, 2},
        {kWideWords, Joined(kBus, {"--bits", "64"}), 16},
    };
    for (const Case& c : cases) {
        const RunResult result =
            RunQuobe(Joined({"decode", c.capture, "--json", "--quiet"}, c.flags));
        ASSERT_TRUE(Succeeds(result)) << c.capture;
        const std::vector<json> frames = JsonLines(result);
        ASSERT_FALSE(frames.empty()) << c.capture;
        for (const json& frame : frames) {
            EXPECT_EQ(frame["mosi_hex"], Hex(frame["mosi"].get<std::uint64_t>(), c.digits));
            EXPECT_EQ(frame["miso_hex"], Hex(frame["miso"].get<std::uint64_t>(), c.digits));
        }
    }
}

// A double keeps 53 bits, and near 2^64 its steps are 2048 wide: 0xFEDCBA9876543211 would come
// back as 0xFEDCBA9876543000. The low digits of these words show such a loss at once.
TEST(JsonFrames, WordsBeyondADoubleStayExact) {
    const RunResult result =
        RunQuobe(Joined(Joined({"decode", kWideWords, "--json"}, kBus), {"--bits", "64"}));
    ASSERT_TRUE(Succeeds(result));
    const std::vector<json> frames = JsonLines(result);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0]["mosi_hex"], "0xFEDCBA9876543211");
    EXPECT_EQ(frames[0]["miso_hex"], "0x0123456789ABCDEF");
    EXPECT_EQ(frames[1]["mosi_hex"], "0x8000000000000001");
    EXPECT_EQ(frames[1]["miso_hex"], "0xFFFFFFFFFFFFFFFF");
    EXPECT_EQ(frames[0]["mosi"].get<std::uint64_t>(), 0xFEDCBA9876543211u);
}

// The fields of the unused line stay in each object with null as their value; reading a const json
// by key needs the key to exist.
TEST(JsonFrames, ALineNotInUseHasNullHex) {
    const RunResult result = RunQuobe({"decode", kTableWords, "--clock", "SCK", "--miso", "MISO",
                                       "--enable", "CS", "--json", "-q"});
    ASSERT_TRUE(Succeeds(result));
    for (const json& frame : JsonLines(result)) {
        EXPECT_TRUE(frame["mosi"].is_null()) << frame;
        EXPECT_TRUE(frame["mosi_hex"].is_null()) << frame;
        EXPECT_TRUE(frame["miso_hex"].is_string()) << frame;
    }
}

TEST(InfoJson, GivesWhatTheTextGives) {
    const RunResult result = RunQuobe({"info", kSample, "--json"});
    ASSERT_TRUE(Succeeds(result));
    ASSERT_EQ(Lines(result.out).size(), 1u);
    const json info = json::parse(result.out);
    EXPECT_EQ(info["rate"], 16000000);
    EXPECT_EQ(info["samples"], 30079);
    EXPECT_TRUE(info["duration"].is_number_float());
    // 30079 samples / 16 MHz is 0.0018799375 s, written rounded to eight places.
    EXPECT_NE(result.out.find("\"duration\":0.00187994,"), std::string::npos) << result.out;
    // Compared as parsed values, so the order of keys within a line is free, while the order of
    // the lines and the exact set of keys are not.
    EXPECT_EQ(info["lines"], json::parse(R"([
        {"index":0,"name":"MOSI","initial":"low","edges":95},
        {"index":1,"name":"MISO","initial":"low","edges":26},
        {"index":2,"name":"CLK","initial":"low","edges":674},
        {"index":3,"name":"CS","initial":"high","edges":34}])"));
}

// Three kinds of trouble in names: a control character (0x7F), a byte that is not UTF-8 by itself
// (0x80) and a quote. The first must be escaped, the second becomes U+FFFD, whose bytes are EF BF
// BD, and the third must survive the round trip.
TEST(InfoJson, OddLineNamesStayValidJson) {
    ScratchDir dir;
    const std::string capture = dir.File("odd.vcd");
    WriteFile(capture,
              "$timescale 1 us $end\n$var wire 1 ! A\x7f[31mB $end\n$var wire 1 \" Q\x80\"Z "
              "$end\n$enddefinitions $end\n#0\n0!\n1\"\n#5\n1!\n");
    const RunResult result = RunQuobe({"info", capture, "--json"});
    ASSERT_TRUE(Succeeds(result));
    // accept also rejects invalid UTF-8, and returns false where parse would throw, so a failure
    // still prints the output.
    ASSERT_TRUE(json::accept(result.out)) << result.out;
    // Only the raw text can show the escape: parsed, an escaped and a bare 0x7F are the same.
    EXPECT_NE(result.out.find("\"A\\u007F[31mB\""), std::string::npos) << result.out;
    const json info = json::parse(result.out);
    EXPECT_EQ(info["lines"][0]["name"], "A\x7f[31mB");
    EXPECT_EQ(info["lines"][1]["name"], "Q\xEF\xBF\xBD\"Z");
    // The second line's identifier code in the capture is the quote character, and its value at #0
    // is 1.
    EXPECT_EQ(info["lines"][1]["initial"], "high");
}

struct TableCase {
    const char* name;
    std::vector<std::string> flags;
    // The whole output, byte for byte, header and last newline included.
    std::string expected;
};

class FrameTable : public ::testing::TestWithParam<TableCase> {};

// In the expected rows a sample lasts 1 us, so Start 102 is 0.000102 s. The word 0x41 reads 0x41,
// A or 65 by base. An error frame leaves both word cells empty and fills the last one. Starting
// from sample 250, past the last frame's end at 232, leaves the header alone.
TEST_P(FrameTable, HasAHeaderAndARowPerFrame) {
    const TableCase& c = GetParam();
    const RunResult result = RunQuobe(Joined({"decode", kTableWords, "--table", "-q"}, c.flags));
    ASSERT_TRUE(Succeeds(result));
    EXPECT_EQ(result.out, c.expected);
}

// The quote and the comma are shown in hexadecimal even in ASCII, so no word needs quoting.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameTable,
    ::testing::Values(TableCase{"BothLinesHex", kBus,
                                "Time [s],Start,End,Packet ID,MOSI,MISO,Error\n"
                                "0.000015,15,44,0,,,settings mismatch\n"
                                "0.000102,102,132,0,0x22,0x2C,\n"
                                "0.000202,202,232,1,0x41,0x20,\n"},
                      TableCase{"Ascii", Joined(kBus, {"--base", "ascii"}),
                                "Time [s],Start,End,Packet ID,MOSI,MISO,Error\n"
                                "0.000015,15,44,0,,,settings mismatch\n"
                                "0.000102,102,132,0,0x22,0x2C,\n"
                                "0.000202,202,232,1,A, ,\n"},
                      TableCase{
                          "MosiOnlyDecimal",
                          {"--clock", "SCK", "--mosi", "MOSI", "--enable", "CS", "--base", "dec"},
                          "Time [s],Start,End,Packet ID,MOSI,MISO,Error\n"
                          "0.000015,15,44,0,,,settings mismatch\n"
                          "0.000102,102,132,0,34,,\n"
                          "0.000202,202,232,1,65,,\n"},
                      TableCase{"NoFramesStillAHeader", Joined(kBus, {"--from", "@250"}),
                                "Time [s],Start,End,Packet ID,MOSI,MISO,Error\n"}),
    test_support::CaseName());

// Calls the function directly, as no table above yields a field to quote. A comma, quote, line
// feed or carriage return each forces quotes, and inner quotes are doubled, so a lone quote
// becomes four. An empty field and a space stay bare.
TEST(CsvField, QuotesOnlyWhatNeedsIt) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"0x41", "0x41"},     {"", ""},
        {" ", " "},           {"a,b", "\"a,b\""},
        {"\"", "\"\"\"\""},   {"x\"y", "\"x\"\"y\""},
        {"a\nb", "\"a\nb\""}, {"a\rb", "\"a\rb\""},
    };
    for (const auto& [field, written] : cases) EXPECT_EQ(app::CsvField(field), written) << field;
}

}  // namespace
}  // namespace apptest
