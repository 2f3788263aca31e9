// The summary that `quobe-spi info` prints.
#include <gtest/gtest.h>

#include "capture/CaptureInfo.h"
#include "host/model/CaptureBuilder.h"

namespace capture_test {
namespace {

// Checks the text made from a capture built in memory, and the rounding of a sample count divided
// by a rate into seconds.
TEST(CaptureInfo, SummaryText) {
    const auto capture = host::MakeCapture(16'000'000, 4000,
                                           {{"MOSI", BIT_LOW, {10, 20, 30}},
                                            {"CS#", BIT_HIGH, {5, 3990}},
                                            {"a-long-name", BIT_LOW, {}}});
    // 4000 samples at 16 MHz last 0.00025 s, and eight decimals are shown because 10^8 is the
    // first power of ten not below the rate.
    EXPECT_EQ(capture::FormatCaptureInfo(*capture),
              "sample rate  16 MHz (16000000 Hz)\n"
              "samples      4000\n"
              "duration     0.00025000 s\n"
              "lines        3\n"
              "  index  name         initial  edges\n"
              "  0      MOSI         low      3\n"
              "  1      CS#          high     2\n"
              "  2      a-long-name  low      0\n");
}

TEST(CaptureInfo, DurationIsRoundedToTheRatesDecimals) {
    EXPECT_EQ(capture::DurationText(12345, 100'000'000), "0.00012345 s");
    // A rate of 3 gets one decimal, so 1/3 gives 0.3 and 2/3 rounds up to 0.7.
    EXPECT_EQ(capture::DurationText(1, 3), "0.3 s");
    EXPECT_EQ(capture::DurationText(2, 3), "0.7 s");
    EXPECT_EQ(capture::DurationText(10, 1), "10 s");
    EXPECT_EQ(capture::DurationText(1'000'000, 1'000'000), "1.000000 s");
    // The largest U64 has to come out whole, without overflow on the way.
    EXPECT_EQ(capture::DurationText(~U64{0}, 1), "18446744073709551615 s");
    EXPECT_EQ(capture::DurationText(0, 16'000'000), "0.00000000 s");
}

}  // namespace
}  // namespace capture_test
