// Quantities for people, in the summary and the warnings.
#include <gtest/gtest.h>

#include <string>

#include "report/UnitText.h"

namespace {

// Checks the text for frequencies, durations, shares and sample times against fixed strings,
// mostly from tables of values and their expected wording. A failing table row prints its input
// value.
struct UnitCase {
    double value;
    const char* text;
};

// Rounding comes before the choice of prefix: 999,960 Hz would be 1000.0 kHz in four digits, so it
// moves up to 1.000 MHz.
TEST(UnitText, FrequenciesInFourDigitsWithTheirPrefix) {
    const UnitCase cases[] = {
        {1e6, "1.000 MHz"},       {995'123, "995.1 kHz"},
        {999'960, "1.000 MHz"},   {16e6, "16.00 MHz"},
        {400, "400.0 Hz"},        {2.5, "2.500 Hz"},
        {4.2e9, "4.200 GHz"},     {0, "0 Hz"},
        {33'333.33, "33.33 kHz"},
    };
    for (const UnitCase& c : cases) EXPECT_EQ(report::FrequencyText(c.value), c.text) << c.value;
}

// Below a nanosecond the prefix stays and the decimals grow, as in 0.4000 ns; 9.9999 µs rounds up
// to 10.00 and loses a decimal.
TEST(UnitText, DurationsInFourDigitsWithTheirPrefix) {
    const UnitCase cases[] = {
        {12.5e-6, "12.50 µs"},
        {1e-3, "1.000 ms"},
        {0.0018799375, "1.880 ms"},
        {1.5, "1.500 s"},
        {2.5e-9, "2.500 ns"},
        {0.4e-9, "0.4000 ns"},
        {0, "0 s"},
        {9999.9e-9, "10.00 µs"},
        {250, "250.0 s"},
    };
    for (const UnitCase& c : cases) EXPECT_EQ(report::DurationText(c.value), c.text) << c.value;
}

TEST(UnitText, SharesAndSampleTimes) {
    EXPECT_EQ(report::PercentText(0.3214), "32.1 %");
    EXPECT_EQ(report::PercentText(1.0), "100.0 %");
    EXPECT_EQ(report::PercentText(0.0), "0.0 %");
    // As the frame outputs write a time: seconds from the trigger, digits by the rate.
    EXPECT_EQ(report::SampleTimeText(2000, 0, 16'000'000), "0.00012500 s");
    EXPECT_EQ(report::SampleTimeText(400, 0, 1'000'000), "0.000400 s");
    // A sample before the trigger gives a negative time: (0 - 100) / 1,000,000 s.
    EXPECT_EQ(report::SampleTimeText(0, 100, 1'000'000), "-0.000100 s");
}

}  // namespace
