// The comma-separated export, written when one data line is not in use. Times are at 1 MHz:
// frame k starts at sample 100 + 16 k.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ResultsHarness.h"
#include "results/QuobeSPIAnalyzerResults.h"

namespace results_test {
namespace {

using Reports = std::vector<std::pair<U64, U64>>;

// Expected only in front of a first data line: the tests without a non-error frame compare with an
// empty string instead.
const std::string kHeader = "Time [s],Packet ID,MOSI,MISO\n";

// All other values keep their defaults: 8-bit words, 1 MHz, the trigger at sample 0. The printed
// seconds are therefore the start sample divided by a million, so sample 116 reads 0.000116.
CaptureSetup LinesSetup(Lines lines) {
    CaptureSetup setup;
    setup.lines = lines;
    return setup;
}

TEST(ResultsCsvExport, NoFramesLeavesTheFileEmpty) {
    ResultsHarness h(LinesSetup(Lines::MosiOnly));
    EXPECT_EQ(h.Export(), "");
    // There is no frame to report, so the single pair is the closing report, 0 of 0.
    EXPECT_EQ(h.ProgressReports(), (Reports{{0, 0}}));
}

TEST(ResultsCsvExport, OnlyErrorFramesLeaveTheFileEmpty) {
    ResultsHarness h(LinesSetup(Lines::MisoOnly));
    h.AddPacket({ErrorFrame(), ErrorFrame()});
    h.AddPacket({ErrorFrame()});
    EXPECT_EQ(h.Export(), "");
    // None of the three error frames reports progress; only the closing report, 3 of 3, arrives.
    EXPECT_EQ(h.ProgressReports(), (Reports{{3, 3}}));
}

TEST(ResultsCsvExport, OnlyMosiInUseEndsEveryLineInAComma) {
    ResultsHarness h(LinesSetup(Lines::MosiOnly));
    // Both words are non-zero in the first frame, so a MISO word that leaked into the unused field
    // would show up in the comparison.
    h.AddPacket({{0x4C, 0x11}, {0x00, 0x80}});
    EXPECT_EQ(h.Export(), kHeader + "0.000100,0,0x4C,\n0.000116,0,0x00,\n");
}

TEST(ResultsCsvExport, OnlyMisoInUseLeavesTheMosiFieldEmpty) {
    ResultsHarness h(LinesSetup(Lines::MisoOnly));
    h.AddPacket({{0x4C, 0x11}, {0x00, 0x80}});
    EXPECT_EQ(h.Export(), kHeader + "0.000100,0,,0x11\n0.000116,0,,0x80\n");
}

TEST(ResultsCsvExport, FrameInNoPacketHasAnEmptyPacketField) {
    ResultsHarness h(LinesSetup(Lines::MosiOnly));
    h.AddPacket({{0x01, 0}});
    // These two frames follow packet 0 and stay in the open packet. Their lines keep both commas
    // around the missing id, and their times run on: frame 2 starts at 100 + 2 * 16 = 132.
    h.AddFramesInNoPacket({{0x02, 0}, {0x03, 0}});
    EXPECT_EQ(h.Export(), kHeader + "0.000100,0,0x01,\n0.000116,,0x02,\n0.000132,,0x03,\n");
}

TEST(ResultsCsvExport, PacketIdIsDecimalWhateverTheBase) {
    for (DisplayBase base : {Hexadecimal, Binary, Decimal, ASCII, AsciiHex}) {
        ResultsHarness h(LinesSetup(Lines::MisoOnly));
        // Eleven packets of one frame each get the ids 0 to 10. Id 10 is the first whose decimal
        // form differs from its hexadecimal one.
        for (int i = 0; i < 11; ++i) h.AddPacket({{0, 0x41}});
        // TranscriptLines drops whatever stands before the first line feed, which would be the
        // header here, so a line feed is put in front of the export.
        std::string text = "\n";
        text += h.Export(base);
        const std::vector<std::string> lines = TranscriptLines(text);
        ASSERT_EQ(lines.size(), 13u);  // header, 11 frames, empty rest after the last line feed
        // Index 0 is the header, so index 11 is frame 10, which starts at 100 + 10 * 16 = 260. The
        // twelve characters compared end just before the MOSI field; the data itself depends on
        // the base.
        EXPECT_EQ(lines[11].substr(0, 12), "0.000260,10,") << "base " << base;
    }
}

TEST(ResultsCsvExport, DataFieldsFollowTheDisplayBase) {
    // One harness exports four times, and each result holds one header and one line, so an export
    // must replace the text of the one before.
    ResultsHarness h(LinesSetup(Lines::MisoOnly));
    h.AddPacket({{0, 0x41}});
    EXPECT_EQ(h.Export(Decimal), kHeader + "0.000100,0,,65\n");
    EXPECT_EQ(h.Export(Binary), kHeader + "0.000100,0,,0b01000001\n");
    EXPECT_EQ(h.Export(ASCII), kHeader + "0.000100,0,,A\n");
    EXPECT_EQ(h.Export(AsciiHex), kHeader + "0.000100,0,,A (0x41)\n");
}

// The form has no quoting: a word that is a comma, a quote or a line break is written in
// hexadecimal, so every line keeps its four fields.
TEST(ResultsCsvExport, NoWordBreaksALineInAscii) {
    ResultsHarness h(LinesSetup(Lines::MisoOnly));
    h.AddPacket({{0, ','}, {0, '"'}, {0, '\n'}, {0, 'A'}});
    EXPECT_EQ(h.Export(ASCII), kHeader +
                                   "0.000100,0,,0x2C\n0.000116,0,,0x22\n0.000132,0,,0x0A\n"
                                   "0.000148,0,,A\n");
}

TEST(ResultsCsvExport, ErrorFramesAreSkippedWithoutProgress) {
    ResultsHarness h(LinesSetup(Lines::MosiOnly));
    h.AddPacket({ErrorFrame(), {0x01, 0}});
    h.AddPacket({{0x02, 0}, ErrorFrame(), ErrorFrame(), {0x03, 0}});
    EXPECT_EQ(h.Export(), kHeader + "0.000116,0,0x01,\n0.000132,1,0x02,\n0.000180,1,0x03,\n");
    // Frames 0, 3 and 4 are error frames. Frames 1, 2 and 5 report their own index, which counts
    // the skipped frames too, and 6 of 6 closes the export.
    EXPECT_EQ(h.ProgressReports(), (Reports{{1, 6}, {2, 6}, {5, 6}, {6, 6}}));
}

TEST(ResultsCsvExport, CancelKeepsTheLinesUpToTheCancelledFrame) {
    ResultsHarness h(LinesSetup(Lines::MosiOnly));
    h.AddPacket({{0x01, 0}, ErrorFrame(), {0x02, 0}, {0x03, 0}});
    // Index 2 is the second data frame, as the error frame at index 1 makes no report. Its line is
    // already written when the answer comes, so only frame 3 is lost.
    h.CancelAtProgress(2);
    EXPECT_EQ(h.Export(), kHeader + "0.000100,0,0x01,\n0.000132,0,0x02,\n");
    // No final report after the cancel.
    EXPECT_EQ(h.ProgressReports(), (Reports{{0, 4}, {2, 4}}));
}

TEST(ResultsCsvExport, CancelAtTheFirstFrameStillWritesTheHeaderWithItsLine) {
    ResultsHarness h(LinesSetup(Lines::MisoOnly));
    h.AddPacket({{0, 0x10}, {0, 0x20}});
    h.CancelAtProgress(0);
    EXPECT_EQ(h.Export(), kHeader + "0.000100,0,,0x10\n");
}

TEST(ResultsCsvExport, NeitherLineInUseGivesEmptyDataFields) {
    ResultsHarness h(LinesSetup(Lines::Neither));
    // Both words are non-zero, which shows that the settings, not the values, empty the two
    // fields.
    h.AddPacket({{0x01, 0x02}});
    EXPECT_EQ(h.Export(), kHeader + "0.000100,0,,\n");
}

}  // namespace
}  // namespace results_test
