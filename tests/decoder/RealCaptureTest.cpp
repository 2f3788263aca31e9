// Real logic-analyzer captures of SPI traffic (sigrok sessions), read by the capture
// reader and decoded on the host. The expected words are those the file names give; the
// frame bounds were checked against a sample-by-sample reading of the same files.

#include <gtest/gtest.h>

#include <string>

#include "DecoderHarness.h"
#include "capture/CaptureReader.h"

namespace decoder_test {
namespace {

// Cases are printed by name (see DecoderHarness.h).
using decoder_test::PrintTo;

const std::string kSpiDumps = std::string(QUOBE_SHARED_DIR) + "/captures/sigrok-dumps/spi/";

// One capture and what decoding it must give. frames and frame_packets run in parallel, one packet
// id per word: {0, 1} puts two words in separate packets, {0, 0, 0, 0, 0} keeps five together.
// marker is the one type expected on all sampled clock edges.
struct RealCase {
    const char* name;
    const char* file;
    Options options;
    std::vector<FrameRecord> frames;
    std::vector<U64> frame_packets;
    MarkerType marker;
};

// Fields not set here keep the defaults of Options. The helpers below take the options by value
// and return the changed copy, so they can be wrapped around this call, as in
// LsbFirst(Mode(BIT_LOW, TRAILING_EDGE)).
Options Mode(BitState cpol, DataValidEdge cpha, U32 bits = 8) {
    Options o;
    o.clock_inactive_level = cpol;
    o.data_valid_edge = cpha;
    o.bits_per_transfer = bits;
    return o;
}

Options LsbFirst(Options o) {
    o.shift_order = LSB_FIRST;
    return o;
}

Options EnableActiveHigh(Options o) {
    o.enable_active_level = BIT_HIGH;
    return o;
}

Options NoEnable(Options o) {
    o.use_enable = false;
    return o;
}

class RealCapture : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealCapture, DecodesTheRecordedWords) {
    const RealCase& c = GetParam();
    const auto capture = capture::ReadCapture(kSpiDumps + c.file, {});
    LineIndexes lines;
    const int mosi = capture->FindLine("MOSI");
    const int miso = capture->FindLine("MISO");
    const int clock = capture->FindLine("CLK");
    const int enable = capture->FindLine("CS#");
    ASSERT_GE(mosi, 0);
    ASSERT_GE(clock, 0);
    // CS# must be in the file even for a case that sets use_enable to false, such as
    // NineBitWithoutEnable.
    ASSERT_GE(enable, 0);
    Options o = c.options;
    // MISO may be missing from a capture. Its presence decides use_miso, whatever the case's
    // options say.
    o.use_miso = miso >= 0;
    lines.mosi = static_cast<U32>(mosi);
    // A missing line has a negative index, which would turn into a huge one as U32, so 0 fills the
    // field while use_miso is false.
    lines.miso = o.use_miso ? static_cast<U32>(miso) : 0;
    lines.clock = static_cast<U32>(clock);
    lines.enable = static_cast<U32>(enable);

    const Decoded d = Decode(capture, lines, o);

    // A decode that stops early could leave partial lists, so nothing is compared unless the end
    // was reached.
    ASSERT_TRUE(d.reached_end) << d.worker_error;
    EXPECT_EQ(d.frames, c.frames);
    EXPECT_EQ(d.frame_packets, c.frame_packets);
    // One marker per bit: two 8-bit words need 16, the nine 9-bit words 81. A case with no words
    // needs 0, and this check is what proves it, since the loop below then has nothing to look at.
    EXPECT_EQ(d.clock_markers.size(), c.frames.size() * o.bits_per_transfer);
    for (const auto& m : d.clock_markers) EXPECT_EQ(m.type, c.marker);
}

const char* const kCpol0Cpha0 = "allmodes/spi_0x35_cpol0_cpha0_trigger_cs_falling_ok.sr";
const char* const kCpol0Cpha1 = "allmodes/spi_0x35_cpol0_cpha1_trigger_cs_falling_ok.sr";
const char* const kCpol1Cpha0 = "allmodes/spi_0x35_cpol1_cpha0_trigger_cs_falling_ok.sr";
const char* const kCpol1Cpha1 = "allmodes/spi_0x35_cpol1_cpha1_trigger_cs_falling_ok.sr";
// The digits after 0x in the name are the five expected words in sending order: 5A, 6B, 7C, 8D,
// 9E.
const char* const kLsbFirst =
    "allmodes/spi_0x5a6b7c8d9e_cpol0_cpha1_trigger_cs_falling_lsbfirst_ok.sr";
const char* const kActiveHigh =
    "allmodes/spi_0x5a_cpol1_cpha1_trigger_cs_rising_csactivehigh_ok.sr";

// The marker follows from the mode: the sampling edge rises when the clock idles low and data is
// valid on the leading edge, or idles high and data is valid on the trailing edge; in the other
// two modes it falls. Word takes the samples of the word's first and last clock edge, then the
// MOSI value and, where given, the MISO value.
INSTANTIATE_TEST_SUITE_P(
    SigrokDumps, RealCapture,
    ::testing::Values(
        RealCase{"Cpol0Cpha0",
                 kCpol0Cpha0,
                 Mode(BIT_LOW, LEADING_EDGE),
                 {Word(153, 238, 0x35), Word(292, 377, 0x35)},
                 {0, 1},
                 UpArrow},
        RealCase{"Cpol0Cpha1",
                 kCpol0Cpha1,
                 Mode(BIT_LOW, TRAILING_EDGE),
                 {Word(159, 244, 0x35), Word(304, 389, 0x35)},
                 {0, 1},
                 DownArrow},
        RealCase{"Cpol1Cpha0",
                 kCpol1Cpha0,
                 Mode(BIT_HIGH, LEADING_EDGE),
                 {Word(153, 238, 0x35), Word(292, 377, 0x35)},
                 {0, 1},
                 DownArrow},
        RealCase{"Cpol1Cpha1",
                 kCpol1Cpha1,
                 Mode(BIT_HIGH, TRAILING_EDGE),
                 {Word(159, 244, 0x35), Word(304, 389, 0x35)},
                 {0, 1},
                 UpArrow},
        RealCase{"LsbFirstFiveWords",
                 kLsbFirst,
                 LsbFirst(Mode(BIT_LOW, TRAILING_EDGE)),
                 {Word(533, 618, 0x5A), Word(624, 709, 0x6B), Word(715, 800, 0x7C),
                  Word(806, 891, 0x8D), Word(897, 982, 0x9E)},
                 {0, 0, 0, 0, 0},
                 DownArrow},
        RealCase{"EnableActiveHigh",
                 kActiveHigh,
                 EnableActiveHigh(Mode(BIT_HIGH, TRAILING_EDGE)),
                 {Word(189, 274, 0x5A), Word(355, 440, 0x5A)},
                 {0, 1},
                 UpArrow},
        RealCase{"FortyBitWord",
                 "wordwidths/40bit_spi.sr",
                 Mode(BIT_LOW, LEADING_EDGE, 40),
                 {Word(30, 186, 0xAB00000000, 0xFFFFFFFF15)},
                 {0},
                 UpArrow},
        // CS# is low over the whole capture: that period is incomplete and skipped.
        RealCase{"NineBitEnableActiveThroughout",
                 "wordwidths/9bit_spi.sr",
                 Mode(BIT_HIGH, TRAILING_EDGE, 9),
                 {},
                 {},
                 UpArrow},
        // Without the enable line the same words are counted from the first clock edge.
        RealCase{"NineBitWithoutEnable",
                 "wordwidths/9bit_spi.sr",
                 NoEnable(Mode(BIT_HIGH, TRAILING_EDGE, 9)),
                 {Word(38, 72, 0x02A), Word(86, 120, 0x100), Word(133, 167, 0x150),
                  Word(180, 214, 0x100), Word(228, 262, 0x150), Word(275, 309, 0x02C),
                  Word(322, 356, 0x100), Word(370, 404, 0x100), Word(417, 451, 0x100)},
                 {0, 0, 0, 0, 0, 0, 0, 0, 0},
                 UpArrow}),
    CaseName());

}  // namespace
}  // namespace decoder_test
