// Whole export files compared byte for byte with the files in golden/. Each case is a small
// frame table put straight into the results store.
//
// To regenerate the golden files after a deliberate change of the output, run
//   QUOBE_UPDATE_GOLDEN=1 ctest --preset default -R Results
// (or the results_tests binary with the same variable) and review the diff of
// tests/results/golden/ before committing it; see tests/results/README.md.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ResultsHarness.h"

namespace results_test {
namespace {

struct GoldenCase {
    const char* file = "";
    CaptureSetup setup = {};
    std::vector<Packet> packets = {};
    // Frames after the last packet that no packet holds.
    Packet in_no_packet = {};
    DisplayBase base = Hexadecimal;
};

std::string ExportCase(const GoldenCase& c) {
    ResultsHarness h(c.setup);
    for (const Packet& p : c.packets) h.AddPacket(p);
    if (!c.in_no_packet.empty()) h.AddFramesInNoPacket(c.in_no_packet);
    return h.Export(c.base);
}

// A single read of every register, then a single write of every register.
GoldenCase EveryRegister() {
    GoldenCase c{.file = "every_register.txt"};
    for (U8 reg = 0; reg < 32; ++reg) c.packets.push_back({{0x40u | reg, 0}, {0, 0xA5}});
    for (U8 reg = 0; reg < 32; ++reg) c.packets.push_back({{reg, 0}, {0x5A, 0}});
    // Values that name other field texts of the registers with field lists.
    for (unsigned reg : {0x00, 0x01, 0x02, 0x03, 0x09, 0x0A, 0x0D, 0x10}) {
        c.packets.push_back({{0x40u | reg, 0}, {0, 0x00}});
        c.packets.push_back({{0x40u | reg, 0}, {0, 0xFF}});
        c.packets.push_back({{reg, 0}, {0x1A, 0}});
    }
    return c;
}

GoldenCase EveryCommand() {
    GoldenCase c{.file = "every_command.txt"};
    Packet commands;
    for (U64 code = 0; code < 32; ++code) commands.push_back({0x80 | code, 0});
    c.packets.push_back(commands);
    return c;
}

GoldenCase ContinuousAccesses() {
    GoldenCase c{.file = "continuous_accesses.txt"};
    c.packets.push_back({{0x6B, 0}, {0, 0x5A}, {0, 0xC3}, {0, 0x3E}, {0, 0x01}});  // from 0x0B
    c.packets.push_back({{0x7E, 0}, {0, 0x0A}, {0, 0x01}, {0, 0x02}, {0, 0x03}});  // from 0x1E
    c.packets.push_back({{0x3E, 0}, {0x0A, 0}, {0x01, 0}, {0x02, 0}});             // write 0x1E
    c.packets.push_back({{0x78, 0}, {0, 0x12}, {0, 0x34}, {0, 0x00}, {0, 0x9F}});  // via 0x19
    // A write across all registers that stays on the FIFO register at the end.
    Packet all{{0x20, 0}};
    for (U64 i = 0; i < 35; ++i) all.push_back({i, 0});
    c.packets.push_back(all);
    // The last access of the capture: a continuous FIFO read, completed after the last frame.
    Packet fifo{{0x7F, 0}};
    for (U64 i = 0; i < 20; ++i) fifo.push_back({0, 0xE0 + i});
    c.packets.push_back(fifo);
    return c;
}

const std::vector<GoldenCase>& TranscriptCases() {
    static const std::vector<GoldenCase> cases = {
        EveryRegister(),
        EveryCommand(),
        ContinuousAccesses(),
        {.file = "irregular_conversations.txt",
         .packets =
             {
                 {{0x4C, 0}},                        // read ends after its address
                 {{0x01, 0}, {0x21, 0}, {0x83, 0}},  // third byte after a write
                 {{0x01, 0}, {0x21, 0}, {0x05, 0}},  // write ends after its address
                 {ErrorFrame(), {0x4C, 0}, ErrorFrame(), {0, 0x80}},  // error frames between
                 {{0x5F, 0}, {0, 0x01}, {0x5F, 0}, {0, 0x02}},        // two FIFO reads, two labels
                 {{0x8F, 0}, {0x7F, 0}, {0, 0x11}},                   // an access left open ...
             },
         .in_no_packet = {{0, 0x22}, {0, 0x33}}},  // ... goes on in frames of no packet
        {.file = "accesses_in_no_packet.txt",
         .packets = {{{0x83, 0}}},
         .in_no_packet = {{0x8F, 0}, {0x44, 0}, {0, 0x12}, ErrorFrame(), {0x59, 0}, {0, 0x13}}},
        {.file = "never_committed.txt",
         .in_no_packet = {{0x4C, 0}, {0, 0x40}, {0x9A, 0}, {0x7F, 0}, {0, 0x01}}},
        {.file = "wide_words.txt",
         .setup = {.bits_per_transfer = 16},
         .packets = {{{0x1234C, 0}, {0, 0xABC80}},
                     {{0x7701, 0}, {0x1221, 0}},
                     {{0x500000083, 0}},
                     {{0xFFFFFFFFFFFFFF5Eull, 0}, {0, 0x80000000000000AAull}, {0, 0xFFFF}}}},
        {.file = "long_and_negative_times.txt",
         .setup = {.sample_rate = 2'000'000'000u,
                   .trigger_sample = 100'000'000'000'000'000ull,
                   .first_sample = 99'999'999'999'999'990ull,
                   .frame_spacing = 20'000'000'000'000'000ull},
         .packets = {{{0x83, 0}}, {{0x4C, 0}, {0, 0x80}}, {{0x8F, 0}}}},
        {.file = "empty.txt"},
        {.file = "only_error_frames.txt",
         .packets = {{ErrorFrame()}, {ErrorFrame(), ErrorFrame()}}},
    };
    return cases;
}

const std::vector<GoldenCase>& CsvCases() {
    static const std::vector<GoldenCase> cases = {
        {.file = "mosi_only_hex.csv",
         .setup = {.lines = Lines::MosiOnly},
         .packets = {{{0x4C, 0x11}, {0x00, 0x80}}, {ErrorFrame(), {0x83, 0}}},
         .in_no_packet = {{0x01, 0}, {0x02, 0}}},
        {.file = "miso_only_decimal.csv",
         .setup = {.lines = Lines::MisoOnly},
         .packets = {{{0, 0}},
                     {{0, 1}},
                     {{0, 2}},
                     {{0, 3}},
                     {{0, 4}},
                     {{0, 5}},
                     {{0, 6}},
                     {{0, 7}},
                     {{0, 8}},
                     {{0, 9}},
                     {{0, 10}, {0, 255}},
                     {ErrorFrame(), {0, 11}}},
         .base = Decimal},
        {.file = "mosi_only_binary_12bit.csv",
         .setup = {.lines = Lines::MosiOnly, .bits_per_transfer = 12, .sample_rate = 100'000'000},
         .packets = {{{0xABC, 0}, {0x001, 0}}},
         .base = Binary},
        {.file = "miso_only_ascii.csv",
         .setup = {.lines = Lines::MisoOnly},
         .packets = {{{0, 'Q'}, {0, ','}, {0, ' '}, {0, '~'}, {0, 0x7F}, {0, '\n'}}},
         .base = ASCII},
        {.file = "mosi_only_ascii_hex.csv",
         .setup = {.lines = Lines::MosiOnly, .trigger_sample = 132},
         .packets = {{{'Q', 0}, {',', 0}, {0x00, 0}, {'z', 0}}},
         .base = AsciiHex},
        {.file = "neither_line.csv",
         .setup = {.lines = Lines::Neither},
         .packets = {{{0x4C, 0x80}}},
         .in_no_packet = {{0x01, 0x02}}},
        {.file = "empty.csv", .setup = {.lines = Lines::MisoOnly}},
        {.file = "only_error_frames.csv",
         .setup = {.lines = Lines::MosiOnly},
         .packets = {{ErrorFrame(), ErrorFrame()}}},
    };
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<GoldenCase>& info) {
    std::string name = info.param.file;
    for (char& ch : name) {
        if (ch == '.' || ch == '-') ch = '_';
    }
    return name;
}

class ResultsGoldenTranscript : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(ResultsGoldenTranscript, MatchesGoldenFile) {
    const std::string transcript = ExportCase(GetParam());
    // A non-empty transcript starts with a line feed and never ends with one.
    if (!transcript.empty()) {
        EXPECT_EQ(transcript.front(), '\n');
        EXPECT_NE(transcript.back(), '\n');
    }
    ExpectMatchesGolden(transcript, GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResultsGoldenTranscript, ::testing::ValuesIn(TranscriptCases()),
                         CaseName);

class ResultsGoldenCsv : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(ResultsGoldenCsv, MatchesGoldenFile) {
    const std::string table = ExportCase(GetParam());
    if (!table.empty()) {
        EXPECT_EQ(table.rfind("Time [s],Packet ID,MOSI,MISO\n", 0), 0u);
        EXPECT_EQ(table.back(), '\n');
    }
    ExpectMatchesGolden(table, GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResultsGoldenCsv, ::testing::ValuesIn(CsvCases()), CaseName);

}  // namespace
}  // namespace results_test
