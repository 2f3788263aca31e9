// AnalyzerHelpers: the channel overlap check, simulation target scaling and warnings.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "host/sdk/AnalyzerHelpers.h"
#include "host/sdk/HostDiagnostics.h"

namespace {

TEST(HelperFunctions, DoChannelsOverlap) {
    const Channel u = UndefinedChannel();
    // `other_device` has the same index as `a` but another device id, so a comparison by index
    // alone would wrongly report an overlap.
    const Channel a(CAPTURE_DEVICE_ID, 0), b(CAPTURE_DEVICE_ID, 1), other_device(1, 0);
    struct Case {
        std::vector<Channel> channels;
        bool overlap;
    };
    // Undefined channels do not count, however often they occur: {u, u} is no overlap. Equal
    // channels are found when they are not neighbours too, as in {b, u, u, b}.
    const Case cases[] = {
        {{}, false},           {{a}, false},         {{a, b}, false}, {{a, other_device}, false},
        {{a, a}, true},        {{a, b, u, a}, true}, {{u, u}, false}, {{u, a, u, b}, false},
        {{u, u, u, u}, false}, {{b, u, u, b}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnalyzerHelpers::DoChannelsOverlap(c.channels.data(),
                                                     static_cast<U32>(c.channels.size())),
                  c.overlap)
            << c.channels.size() << " channels";
    }
    // With a count of 0 the pointer must not be read, so null is allowed.
    EXPECT_FALSE(AnalyzerHelpers::DoChannelsOverlap(nullptr, 0));
}

TEST(HelperFunctions, AdjustSimulationTargetSample) {
    constexpr U64 kMax = std::numeric_limits<U64>::max();
    constexpr U32 kMaxRate = std::numeric_limits<U32>::max();
    struct Case {
        U64 target;
        U32 rate;
        U32 simulation_rate;
        U64 expected;
    };
    // The expected value is target * simulation_rate / rate: 1000 * 10'000'000 / 100'000'000 =
    // 100. In the sixth row the product exceeds 64 bits although the result, half of kMax rounded
    // down, fits. In the seventh, kMax / 2 * 4 does not fit, so the result stops at kMax.
    const Case cases[] = {
        {1000, 100'000'000, 10'000'000, 100},
        {1000, 10'000'000, 100'000'000, 10000},
        {1000, 10'000'000, 10'000'000, 1000},
        {0, 1, kMaxRate, 0},
        {kMax, kMaxRate, kMaxRate, kMax},  // product needs 96 bits
        {kMax, 4'000'000'000u, 2'000'000'000u, kMax / 2},
        {kMax / 2, 1, 4, kMax},  // saturates instead of wrapping
        {kMax, 1, kMaxRate, kMax},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            AnalyzerHelpers::AdjustSimulationTargetSample(c.target, c.rate, c.simulation_rate),
            c.expected)
            << c.target << " at " << c.rate << " -> " << c.simulation_rate;
    }
    // No rate to scale from: the target is kept.
    EXPECT_EQ(AnalyzerHelpers::AdjustSimulationTargetSample(77, 0, 10'000'000), 77u);
}

TEST(HelperFunctions, AssertGoesToTheScopeAndToStandardError) {
    {
        testing::internal::CaptureStderr();
        // Without an argument the scope both collects and prints. The braces end its life, so that
        // the last part of the test really runs with no scope.
        host::DiagnosticsScope scope;
        AnalyzerHelpers::Assert("first problem");
        AnalyzerHelpers::Assert("second problem");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "warning: first problem\nwarning: second problem\n");
        EXPECT_EQ(scope.Warnings(), (std::vector<std::string>{"first problem", "second problem"}));
    }
    {
        testing::internal::CaptureStderr();
        host::DiagnosticsScope quiet(false);
        AnalyzerHelpers::Assert("kept quiet");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(quiet.Warnings(), std::vector<std::string>{"kept quiet"});
    }
    // With no scope alive the message must still reach standard error and not get lost.
    testing::internal::CaptureStderr();
    AnalyzerHelpers::Assert("no scope");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: no scope\n");
}

TEST(HelperFunctions, InnermostScopeCollects) {
    host::DiagnosticsScope outer(false);
    {
        host::DiagnosticsScope inner(false);
        AnalyzerHelpers::Assert("inner");
        EXPECT_EQ(inner.Warnings().size(), 1u);
    }
    // The inner scope is gone, so the outer one collects again. Its list holds this message alone:
    // "inner" was not passed on to it.
    AnalyzerHelpers::Assert("outer");
    EXPECT_EQ(outer.Warnings(), std::vector<std::string>{"outer"});
}

}  // namespace
