// AnalyzerHelpers::GetTimeString: seconds from the trigger in fixed point with
// ceil(log10(rate)) decimals, rounded half away from zero, in integer arithmetic.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/sdk/AnalyzerHelpers.h"

namespace {

std::string TimeText(U64 sample, U64 trigger, U32 rate, U32 length = 128) {
    char buffer[128];
    std::memset(buffer, '#', sizeof buffer);
    AnalyzerHelpers::GetTimeString(sample, trigger, rate, buffer, length);
    return buffer;
}

TEST(TimeText, FixedPointAtTheRatesDecimals) {
    struct Case {
        U64 sample;
        U64 trigger;
        U32 rate;
        const char* expected;
    };
    const Case cases[] = {
        {12345, 0, 100'000'000, "0.00012345"},
        {0, 0, 100'000'000, "0.00000000"},
        {110, 0, 100'000'000, "0.00000110"},
        {300'000'000, 100'000'000, 100'000'000, "2.00000000"},
        {1234567, 0, 1'000'000, "1.234567"},
        {1, 0, 1'000'000, "0.000001"},
        // 16 MHz: 8 decimals, one sample is 6.25 units of 10^-8 s.
        {1, 0, 16'000'000, "0.00000006"},
        {3, 0, 16'000'000, "0.00000019"},
        {8, 0, 16'000'000, "0.00000050"},
        {16'000'000, 0, 16'000'000, "1.00000000"},
        // Exact halves round away from zero, on both sides of the trigger.
        {2, 0, 16'000'000, "0.00000013"},
        {0, 2, 16'000'000, "-0.00000013"},
        {25, 0, 10, "2.5"},
        {5, 0, 1, "5"},
        {0, 5, 1, "-5"},
        {90, 100, 1'000'000, "-0.000010"},
        {1, 1, 1'000'000, "0.000000"},
        {0, 1, 1'000'000'000, "-0.000000001"},
        // 2^64 - 1 = (2^32 - 1) (2^32 + 1): no overflow at the largest values.
        {~U64{0}, 0, 4'294'967'295u, "4294967297.0000000000"},
        {~U64{0}, 0, 100'000'000, "184467440737.09551615"},
        {~U64{0}, 0, 1, "18446744073709551615"},
        {0, ~U64{0}, 1, "-18446744073709551615"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeText(c.sample, c.trigger, c.rate), c.expected)
            << c.sample << " - " << c.trigger << " at " << c.rate;
    }
}

TEST(TimeText, RateZeroGivesATextWithoutCrashing) {
    const std::string text = TimeText(12345, 0, 0);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find('#'), std::string::npos);
}

TEST(TimeText, CutOffAtTheBufferLength) {
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    AnalyzerHelpers::GetTimeString(12345, 0, 100'000'000, buffer, 5);
    EXPECT_STREQ(buffer, "0.00");
    EXPECT_EQ(buffer[5], '#');
    EXPECT_EQ(TimeText(12345, 0, 100'000'000, 1), "");
}

}  // namespace
