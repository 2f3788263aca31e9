// The histogram that keeps the summary's memory flat: exact where values are small, within
// a thousandth where they are not, and its median the middle of what was added.
#include <gtest/gtest.h>

#include <vector>

#include "report/Histogram.h"

namespace {

using report::Histogram;

Histogram Of(const std::vector<U64>& values) {
    Histogram histogram;
    for (U64 value : values) histogram.Add(value);
    return histogram;
}

TEST(Histogram, SmallValuesAreExact) {
    const Histogram odd = Of({9, 3, 5});
    EXPECT_EQ(odd.Count(), 3u);
    EXPECT_EQ(odd.Min(), 3u);
    EXPECT_EQ(odd.Max(), 9u);
    EXPECT_EQ(odd.Median(), 5.0);
    // An even count: the mean of the two middle values.
    EXPECT_EQ(Of({4, 1, 3, 2}).Median(), 2.5);
    EXPECT_EQ(Of({2047, 2047, 7}).Median(), 2047.0);
}

TEST(Histogram, LargeValuesShareBucketsButKeepTheirOrder) {
    Histogram histogram;
    for (U64 i = 0; i < 1000; ++i) histogram.Add(1'000'000 + i);
    EXPECT_EQ(histogram.Min(), 1'000'000u);
    EXPECT_EQ(histogram.Max(), 1'000'999u);
    EXPECT_NEAR(histogram.Median(), 1'000'499.5, 1'000'499.5 / 1000);

    // Across the step from exact buckets to shared ones, and far above it.
    EXPECT_NEAR(Of({2047, 2048, 2049}).Median(), 2048.0, 1.0);
    const double big = 1e12;
    EXPECT_NEAR(Of({1, 1'000'000'000'000, 1'000'000'000'000}).Median(), big, big / 1000);
    EXPECT_EQ(Of({1, 2, U64{1} << 63}).Median(), 2.0);
}

TEST(Histogram, TheMedianStaysBetweenTheExactMinimumAndMaximum) {
    // One shared bucket: its middle lies above both values, and is held to the maximum.
    const Histogram histogram = Of({1'000'000'000, 1'000'000'001});
    EXPECT_GE(histogram.Median(), 1'000'000'000.0);
    EXPECT_LE(histogram.Median(), 1'000'000'001.0);
}

TEST(Histogram, ACopyCountsOnInItsOwnBuckets) {
    Histogram original = Of({7, 7});
    Histogram copy = original;
    copy.Add(7);
    original.Add(9);
    EXPECT_EQ(copy.Count(), 3u);
    EXPECT_EQ(copy.Median(), 7.0);
    EXPECT_EQ(original.Count(), 3u);
    EXPECT_EQ(original.Max(), 9u);
    EXPECT_EQ(original.Median(), 7.0);
    copy = original;
    copy.Add(9);
    EXPECT_EQ(copy.Count(), 4u);
    EXPECT_EQ(copy.Median(), 8.0);
    EXPECT_EQ(original.Count(), 3u);
}

}  // namespace
