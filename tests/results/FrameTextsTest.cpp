// Bubble and table texts of frames, and the packet and transaction texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ResultsHarness.h"
#include "host/model/FrameSource.h"
#include "host/run/Session.h"
#include "host/sdk/AnalyzerSettings.h"
#include "results/QuobeSPIAnalyzerResults.h"
#include "settings/QuobeSPIAnalyzerSettings.h"
#include "tests/support/CaseName.h"

namespace results_test {
namespace {

using Strings = std::vector<std::string>;

// Comparisons against this take in the whole vector, so the number and the order of the three
// texts count as well as their wording.
const Strings kErrorBubble = {
    "Error",
    "Settings mismatch",
    "The initial (idle) state of the CLK line does not match the settings.",
};

TEST(ResultsFrameTexts, ErrorFrameBubbleIsTheSameOnBothDataLines) {
    ResultsHarness h;
    // Both words are nonzero and differ, so a bubble that showed a data word in place of the error
    // texts, on either line, would fail the comparison.
    h.AddPacket({{0x3A, 0x5C, kClockIdleErrorFlags}});
    for (const Channel& line : {h.Settings().mosi_channel, h.Settings().miso_channel}) {
        h.Results().BuildBubbleText(0, line, Hexadecimal);
        EXPECT_EQ(h.Results().GetResultStrings(), kErrorBubble);
    }
}

// The flag changes the bubbles only: the same frame that gives the three error texts there gives
// its two plain words here, in a single string.
TEST(ResultsFrameTexts, ErrorFrameTableLineShowsItsWordsLikeAnyFrame) {
    ResultsHarness h;
    h.AddPacket({{0x3A, 0x5C, kClockIdleErrorFlags}});
    h.Results().BuildFrameTabularText(0, Hexadecimal);
    EXPECT_EQ(h.Results().GetResultStrings(), Strings{"MOSI: 0x3A;  MISO: 0x5C"});
}

TEST(ResultsFrameTexts, BubblesShowTheWordOfTheirLine) {
    ResultsHarness h;
    h.AddPacket({{0x3A, 0x00}});
    h.Results().BuildBubbleText(0, h.Settings().mosi_channel, Hexadecimal);
    EXPECT_EQ(h.Results().GetResultStrings(), Strings{"0x3A"});
    h.Results().BuildBubbleText(0, h.Settings().miso_channel, Hexadecimal);
    EXPECT_EQ(h.Results().GetResultStrings(), Strings{"0x00"});
    // Any line other than MOSI is given the MISO word.
    h.Results().BuildBubbleText(0, h.Settings().clock_channel, Hexadecimal);
    EXPECT_EQ(h.Results().GetResultStrings(), Strings{"0x00"});
}

// One row of the table-text test: `lines` and `bits` go into the settings, `base` into the call,
// and `line` is the one string expected back.
struct TableCase {
    const char* name;
    Lines lines;
    U32 bits;
    DisplayBase base;
    const char* line;
};

class ResultsFrameTableLine : public ::testing::TestWithParam<TableCase> {};

// The frame is the same in every case, so a difference in the text comes from the settings or the
// base alone. The word 0x3A is a printable character (a colon) and 0x00 is not, which lets one
// frame cover both forms of the ASCII bases.
TEST_P(ResultsFrameTableLine, ComposesTheLinesInUse) {
    const TableCase& c = GetParam();
    CaptureSetup setup;
    setup.lines = c.lines;
    setup.bits_per_transfer = c.bits;
    ResultsHarness h(setup);
    h.AddPacket({{0x3A, 0x00}});
    h.Results().BuildFrameTabularText(0, c.base);
    EXPECT_EQ(h.Results().GetResultStrings(), Strings{c.line});
}

// 0x3A is 3 * 16 + 10 = 58 in decimal. Hexadecimal and binary are padded to the word width, so 8
// bits give 0x3A and 16 bits give 0x003A, while decimal has no padding. In ASCII the unprintable
// 0x00 falls back to its hexadecimal form, and AsciiHex then shows that form twice.
INSTANTIATE_TEST_SUITE_P(
    Forms, ResultsFrameTableLine,
    ::testing::Values(
        TableCase{"BothHex", Lines::Both, 8, Hexadecimal, "MOSI: 0x3A;  MISO: 0x00"},
        TableCase{"BothDecimal", Lines::Both, 8, Decimal, "MOSI: 58;  MISO: 0"},
        TableCase{"BothBinary", Lines::Both, 8, Binary, "MOSI: 0b00111010;  MISO: 0b00000000"},
        TableCase{"BothAscii", Lines::Both, 8, ASCII, "MOSI: :;  MISO: 0x00"},
        TableCase{"BothAsciiHex", Lines::Both, 8, AsciiHex, "MOSI: : (0x3A);  MISO: 0x00 (0x00)"},
        TableCase{"WidthFromSettings", Lines::Both, 16, Hexadecimal, "MOSI: 0x003A;  MISO: 0x0000"},
        TableCase{"MosiOnly", Lines::MosiOnly, 8, Hexadecimal, "MOSI: 0x3A"},
        TableCase{"MisoOnly", Lines::MisoOnly, 8, Hexadecimal, "MISO: 0x00"},
        // Only a foreign settings string names neither line; nothing stands after "MISO: ".
        TableCase{"Neither", Lines::Neither, 8, Hexadecimal, "MISO: "}),
    test_support::CaseName());

// With MOSI undefined in the settings the MISO bubble must still take the second word, 0x5C, and
// not the 0x3A that the frame also holds.
TEST(ResultsFrameTexts, OnlyMisoInUseHasItsBubblesOnMisoAlone) {
    CaptureSetup setup;
    setup.lines = Lines::MisoOnly;
    ResultsHarness h(setup);
    h.AddPacket({{0x3A, 0x5C}});
    EXPECT_EQ(h.Results().GetBubbleChannels(), std::vector<Channel>{h.Settings().miso_channel});
    h.Results().BuildBubbleText(0, h.Settings().miso_channel, Hexadecimal);
    EXPECT_EQ(h.Results().GetResultStrings(), Strings{"0x5C"});
}

// Texts kept per frame without regard to the base or the kind of text would fail here. The MISO
// word 0x41 is 65, the letter A and 0b01000001, so each base gives a distinct string.
TEST(ResultsFrameTexts, SameFrameInAnotherBaseIsFormattedAfresh) {
    ResultsHarness h;
    h.AddPacket({{0x3A, 0x41}});
    h.Results().BuildFrameTabularText(0, Hexadecimal);
    EXPECT_EQ(h.Results().GetResultStrings(), Strings{"MOSI: 0x3A;  MISO: 0x41"});
    h.Results().BuildFrameTabularText(0, Decimal);
    EXPECT_EQ(h.Results().GetResultStrings(), Strings{"MOSI: 58;  MISO: 65"});
    h.Results().BuildBubbleText(0, h.Settings().miso_channel, ASCII);
    EXPECT_EQ(h.Results().GetResultStrings(), Strings{"A"});
    h.Results().BuildBubbleText(0, h.Settings().miso_channel, Binary);
    EXPECT_EQ(h.Results().GetResultStrings(), Strings{"0b01000001"});
}

TEST(ResultsFrameTexts, EachCallKeepsOnlyItsOwnTexts) {
    ResultsHarness h;
    h.AddPacket({ErrorFrame(), {0x3A, 0x41}});
    h.Results().BuildBubbleText(0, h.Settings().mosi_channel, Hexadecimal);
    // Three strings must be there first, or the next check could not show that the single table
    // text replaces them all instead of being added to them.
    ASSERT_EQ(h.Results().GetResultStrings().size(), 3u);
    h.Results().BuildFrameTabularText(1, Hexadecimal);
    EXPECT_EQ(h.Results().GetResultStrings(), Strings{"MOSI: 0x3A;  MISO: 0x41"});
    h.Results().BuildPacketTabularText(0, Hexadecimal);
    EXPECT_EQ(h.Results().GetResultStrings(), Strings{"not supported"});
}

TEST(ResultsFrameTexts, PacketsAndTransactionsAreNotSupported) {
    ResultsHarness h;
    h.AddPacket({{0x3A, 0x41}});
    // Only one packet was committed, so at least two of these ids name no packet, the largest U64
    // among them; the answer must not depend on the id or the base.
    for (U64 id : {U64{0}, U64{7}, ~U64{0}}) {
        h.Results().BuildPacketTabularText(id, Decimal);
        EXPECT_EQ(h.Results().GetResultStrings(), Strings{"not supported"});
        h.Results().BuildTransactionTabularText(id, Hexadecimal);
        EXPECT_EQ(h.Results().GetResultStrings(), Strings{"not supported"});
    }
}

// Frames kept by the host outside any results store.
class FrameList : public host::FrameSource {
  public:
    std::vector<Frame> frames;
    U64 FrameCount() const override { return frames.size(); }
    // There is no bounds check: `index` must be below FrameCount(), so whoever reads from this
    // source has to compare with the count first.
    Frame FrameAt(U64 index) const override { return frames[index]; }
};

// A second analyzer's results, made with no worker and given the frames of the first: each
// frame's bubble and table texts are those of the results that hold the frames; a frame past
// the source's is an empty one, as in any kept results.
TEST(ResultsFrameTexts, ResultsGivenAFrameSourceMakeTheTextsOfItsFrames) {
    ResultsHarness h;
    h.AddPacket({{0x3A, 0x41}, ErrorFrame(), {0xFF, 0x00}});
    h.AddPacket({{0x01, 0x80}});
    // The results receive only a pointer to this list. Declared before `second` and `session`, it
    // is destroyed after them and outlives its use.
    FrameList source;
    for (U64 i = 0; i < h.Results().GetNumFrames(); ++i) {
        source.frames.push_back(h.Results().GetFrame(i));
    }
    QuobeSPIAnalyzer second;
    host::Session session(second);
    // Carrying the settings over as a string gives both analyzers the same channels and word
    // width; `lines` below is taken from the first one's settings and has to match in the second.
    session.Settings()->LoadSettingsString(h.Settings().SaveSettingsString());
    session.MakeResults();
    AnalyzerResults& texts = *session.Results();
    texts.SetFrameSource(&source);
    const Channel lines[] = {h.Settings().mosi_channel, h.Settings().miso_channel};
    // The bound is inclusive on purpose: four frames are copied, so i runs from 0 to 4, and 4 is
    // the frame past the end.
    for (U64 i = 0; i <= source.frames.size(); ++i) {
        for (DisplayBase base : {Hexadecimal, Decimal, AsciiHex}) {
            SCOPED_TRACE("frame " + std::to_string(i) + ", base " + std::to_string(base));
            // Each text is built on both sides right before it is compared, because the next Build
            // call replaces the strings of the one before.
            h.Results().BuildFrameTabularText(i, base);
            texts.BuildFrameTabularText(i, base);
            EXPECT_EQ(texts.GetResultStrings(), h.Results().GetResultStrings());
            for (const Channel& line : lines) {
                h.Results().BuildBubbleText(i, line, base);
                texts.BuildBubbleText(i, line, base);
                EXPECT_EQ(texts.GetResultStrings(), h.Results().GetResultStrings());
            }
        }
    }
    EXPECT_EQ(texts.GetNumFrames(), 0u);  // the store itself holds none
}

}  // namespace
}  // namespace results_test
