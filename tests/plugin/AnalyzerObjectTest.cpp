// The analyzer object on the real host layer: fixed answers and the results object.
#include <gtest/gtest.h>

#include "host/run/Session.h"
#include "plugin/QuobeSPIAnalyzer.h"

namespace {

// Checks the analyzer object in-process: its constant answers, what a host session sees of it
// before and after CreateResults, and which channels that call registers for bubbles. Each test
// builds its own analyzer, and those that look at bubbles set the channels in its settings first,
// since CreateResults works from them. The three channels differ only in their index, so a mix-up
// of lines shows in the comparisons.
const Channel kMosi(CAPTURE_DEVICE_ID, 0);
const Channel kMiso(CAPTURE_DEVICE_ID, 1);
const Channel kClock(CAPTURE_DEVICE_ID, 2);

TEST(AnalyzerObject, FixedAnswersWhateverTheSettings) {
    QuobeSPIAnalyzer analyzer;
    for (U32 bits : {1u, 8u, 64u}) {
        analyzer.settings->bits_per_transfer = bits;
        analyzer.settings->clock_inactive_level = BIT_HIGH;
        EXPECT_EQ(analyzer.MinimumSampleRate(), 10000u);
        EXPECT_FALSE(analyzer.WantsRerun());
        EXPECT_STREQ(analyzer.GetAnalyzerName(), "Quobe's SPI Analyzer (1)");
    }
}

TEST(AnalyzerObject, ConstructionHandsTheSettingsRecordToTheHost) {
    QuobeSPIAnalyzer analyzer;
    host::Session session(analyzer);
    // Compares addresses: the session must hold the very record the analyzer owns, not an equal
    // copy.
    EXPECT_EQ(session.Settings(), analyzer.settings.get());
    EXPECT_EQ(session.Results(), nullptr);
    EXPECT_EQ(analyzer.results, nullptr);
    EXPECT_FALSE(analyzer.simulation_initialized);
    EXPECT_EQ(analyzer.clock_data, nullptr);
}

TEST(AnalyzerObject, SecondCreateResultsReplacesTheFirstAndRegistersBubblesAgain) {
    QuobeSPIAnalyzer analyzer;
    host::Session session(analyzer);
    analyzer.settings->mosi_channel = kMosi;
    analyzer.settings->miso_channel = kMiso;
    analyzer.settings->clock_channel = kClock;

    analyzer.CreateResults();
    QuobeSPIAnalyzerResults* first = analyzer.results.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(session.Results(), first);
    EXPECT_EQ(first->settings, analyzer.settings.get());
    EXPECT_EQ(first->analyzer, &analyzer);

    // The pointer in first is not followed after this call, which replaces the object it points
    // to.
    analyzer.CreateResults();
    QuobeSPIAnalyzerResults* second = analyzer.results.get();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(session.Results(), second);
    // Two, not four: the new object starts with no bubble channels and gets both data lines anew,
    // MOSI before MISO.
    ASSERT_EQ(second->GetBubbleChannels().size(), 2u);
    EXPECT_EQ(second->GetBubbleChannels()[0], kMosi);
    EXPECT_EQ(second->GetBubbleChannels()[1], kMiso);
}

TEST(AnalyzerObject, BubblesOnlyOnDataLinesInUse) {
    struct Case {
        bool mosi, miso;
        std::vector<Channel> expected;
    };
    const Case cases[] = {
        {true, false, {kMosi}},
        {false, true, {kMiso}},
        {true, true, {kMosi, kMiso}},
    };
    for (const Case& c : cases) {
        QuobeSPIAnalyzer analyzer;
        // UndefinedChannel() marks a line as unused, so {false, true} leaves only kMiso; the clock
        // is set in every case and expected in none.
        analyzer.settings->mosi_channel = c.mosi ? kMosi : UndefinedChannel();
        analyzer.settings->miso_channel = c.miso ? kMiso : UndefinedChannel();
        analyzer.settings->clock_channel = kClock;
        analyzer.CreateResults();
        EXPECT_EQ(analyzer.results->GetBubbleChannels(), c.expected);
    }
}

}  // namespace
