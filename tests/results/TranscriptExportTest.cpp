// The register transcript, checked line by line against lines built here from their parts.
// Times are at 1 MHz: frame k starts at sample 100 + 16 k, so its time text has 8 characters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ResultsHarness.h"
#include "host/sdk/HostDiagnostics.h"
#include "results/QuobeSPIAnalyzerResults.h"
#include "tests/support/CaseName.h"

namespace results_test {
namespace {

using Reports = std::vector<std::pair<U64, U64>>;

// Time text of frame k.
std::string TimeOf(U64 k) {
    // The fixed "0." holds only while 100 + 16 k stays below 1000000, that is up to frame 62493.
    // Frame 3 gives 148 and so "0.000148". Tests with later frames, another sample rate or another
    // trigger must spell their times out.
    char text[32];
    std::snprintf(text, sizeof text, "0.%06llu", static_cast<unsigned long long>(100 + 16 * k));
    return text;
}

std::string PadTo(std::string text, std::size_t width) {
    // The size test keeps the unsigned subtraction from wrapping. Text already at or past the
    // width comes back whole, not cut, so an overlong field pushes what follows to the right.
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// A description: its head, and when register texts follow, blanks to 60 and the texts.
std::string Description(const std::string& head, const std::string& register_texts = "") {
    // With no register texts the head stays unpadded, because such a line ends right after it.
    // With them, the texts start at index 61 + 60 = 121, the offset that other tests pass to
    // substr.
    return register_texts.empty() ? head : PadTo(head, 60) + register_texts;
}

// One line without its leading line feed: "> " stands at the 60th character after the line
// feed (index 59 here) and the description at the 62nd.
std::string Line(const std::string& tag, const std::string& time, const std::string& bytes,
                 const std::string& description) {
    // Tag and time are padded together: 6 + 1 + 8 + 1 = 16 characters, filled up to 26, where the
    // bytes begin. A wider tag or a time of 19 characters breaks this sum, so the tests for those
    // build their lines by hand.
    return PadTo(PadTo(tag + " " + time + " ", 26) + bytes, 59) + "> " + description;
}

// The line feed goes before a line, not after it. The expected file therefore starts with a line
// feed and has none at its end, and an empty list gives an empty text.
std::string Transcript(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n" + line;
    return text;
}

// Three one-byte commands go first so that the write under test has packet id 3 and starts at
// frame 3. A column that showed a constant zero would then be noticed.
TEST(ResultsTranscriptExport, PositionsOfASingleWriteLine) {
    ResultsHarness h;
    for (int i = 0; i < 3; ++i) h.AddPacket({{0x83, 0}});
    ASSERT_EQ(h.AddPacket({{0x01, 0}, {0x21, 0}}), 3u);
    const std::vector<std::string> lines = TranscriptLines(h.Export());
    ASSERT_EQ(lines.size(), 4u);

    // Positions are counted from 1 after the line feed.
    const std::string& line = lines[3];
    // Turns the 1-based, inclusive positions into substr arguments: at(8, 26) becomes substr(7,
    // 19), the 19 characters of the time field.
    auto at = [&line](std::size_t first, std::size_t last) {
        return line.substr(first - 1, last - first + 1);
    };
    EXPECT_EQ(at(1, 6), "[0003]");
    EXPECT_EQ(at(7, 7), " ");
    EXPECT_EQ(at(8, 26), PadTo(TimeOf(3), 19));
    EXPECT_EQ(at(27, 32), "01 21 ");
    EXPECT_EQ(at(33, 59), std::string(27, ' '));
    EXPECT_EQ(at(60, 61), "> ");
    // The head "WriteRegister(); " is 17 characters, so 43 blanks fill it to 60 and the register
    // text begins at position 122, index 121.
    EXPECT_EQ(at(62, 121), "WriteRegister(); " + std::string(43, ' '));
    EXPECT_EQ(line.substr(121),
              "ISO Control=21; "
              "[ISO15693 low bit rate, 6.62 kbps, one subcarrier, 1 out of 256] "
              "[NFC or Card Emulation Mode] [Direct Mode 0] "
              "[RX CRC (CRC is present in the response)] ; ");
}

// Packets 0 to 9; 3, 4, 5, 6, 7 and 9 are the worked examples of the transcript's format.
TEST(ResultsTranscriptExport, WorkedExamples) {
    // The packets must stay in this order, because their ids and the frame numbers in the expected
    // times both follow from it. Packets 0 to 2 take frames 0 to 4, so packet 3 starts at frame 5.
    ResultsHarness h;
    h.AddPacket({{0x4C, 0xFF}, {0xFF, 0x00}});                  // 0: IRQ status 0x00
    h.AddPacket({{0x9B, 0}});                                   // 1: command 0x1B
    h.AddPacket({{0x59, 0xFF}, {0xFF, 0x00}});                  // 2: NFC target protocol 0x00
    h.AddPacket({{0x01, 0}, {0x21, 0}});                        // 3
    h.AddPacket({{0x4C, 0x00}, {0x00, 0x80}});                  // 4
    h.AddPacket({{0x7F, 0}, {0, 0x11}, {0, 0x22}, {0, 0x33}});  // 5 (frames 9-12)
    h.AddPacket({{0x83, 0}});                                   // 6 (frame 13)
    // One packet with two accesses: the command takes only its own byte, so 0x11 is the address of
    // a single write and 0x21 its data. The second access gets a line of its own with a blank tag.
    h.AddPacket({{0x8F, 0}, {0x11, 0}, {0x21, 0}});             // 7 (frames 14-16)
    h.AddPacket({{0x9A, 0}});                                   // 8 (frame 17)
    h.AddPacket({{0x44, 0x00}, {0x00, 0x12}});                  // 9 (frames 18-19)

    // A line carries the time of its access's first frame. Packet 5 spans frames 9 to 12 and shows
    // TimeOf(9), while the write inside packet 7 shows TimeOf(15), not the packet's start at frame
    // 14.
    const std::string expected = Transcript({
        Line("[0000]", TimeOf(0), "4C 00 ", Description("ReadRegister(); ", "IRQStatus=")),
        Line("[0001]", TimeOf(2), "9B ", "SendCommand( UNKNOWN ); "),
        Line("[0002]", TimeOf(3), "59 00 ",
             Description("ReadRegister(); ",
                         "NFCTargetProtocol=[1rstCmd is ISO14443A] [Speed=RESERVED] ")),
        Line("[0003]", TimeOf(5), "01 21 ",
             Description("WriteRegister(); ",
                         "ISO Control=21; "
                         "[ISO15693 low bit rate, 6.62 kbps, one subcarrier, 1 out of 256] "
                         "[NFC or Card Emulation Mode] [Direct Mode 0] "
                         "[RX CRC (CRC is present in the response)] ; ")),
        Line("[0004]", TimeOf(7), "4C 80 ",
             Description("ReadRegister(); ", "IRQStatus=[End Of TX] ")),
        Line("[0005]", TimeOf(9), "7F 11 22 33 ",
             Description("ContinuousReadRegister(); ", "FIFO I/O register=11; 22; 33; ")),
        Line("[0006]", TimeOf(13), "83 ", "SendCommand( Software Initialization ); "),
        Line("[0007]", TimeOf(14), "8F ", "SendCommand( Reset ); "),
        Line("[    ]", TimeOf(15), "11 21 ",
             Description("WriteRegister(); ", "Special Function Register, Preset 0x00=21; ; ")),
        Line("[0008]", TimeOf(17), "9A ", "SendCommand( Receiver Gain Adjust ); "),
        Line("[0009]", TimeOf(18), "44 12 ",
             Description("ReadRegister(); ", "TX timer setting, H-byte=12 ; ")),
    });
    const std::string actual = h.Export();
    EXPECT_EQ(actual, expected);
    ExpectMatchesGolden(actual, "worked_examples.txt");
}

// The time is written out here instead of coming from TimeOf, so this line also checks that
// helper's arithmetic for frame 0.
TEST(ResultsTranscriptExport, ReadOfTheIrqStatusRegister) {
    // ENABLE falls, MOSI carries 0x4C and a filler, MISO a filler and 0x80.
    ResultsHarness h;
    h.AddPacket({{0x4C, 0xFF}, {0xFF, 0x80}});
    const std::string line = Line("[0000]", "0.000100", "4C 80 ",
                                  Description("ReadRegister(); ", "IRQStatus=[End Of TX] "));
    EXPECT_EQ(h.Export(), "\n" + line);
    // 61 characters come before the description, 60 belong to the padded head and 22 to
    // "IRQStatus=[End Of TX] ", whose last blank counts. The total is 143, and trailing blanks are
    // part of the format.
    EXPECT_EQ(line.size(), 61u + 60 + 22);
}

// Even without frames the export makes one closing report, 0 of 0, so a host waiting for
// completion still gets it.
TEST(ResultsTranscriptExport, NoFramesLeavesTheFileEmpty) {
    ResultsHarness h;
    EXPECT_EQ(h.Export(), "");
    EXPECT_EQ(h.ProgressReports(), (Reports{{0, 0}}));
}

// Three error frames in two packets give no per-frame report, only the closing one. Its total of 3
// shows that error frames still count as frames.
TEST(ResultsTranscriptExport, OnlyErrorFramesLeaveTheFileEmpty) {
    ResultsHarness h;
    h.AddPacket({ErrorFrame()});
    h.AddPacket({ErrorFrame(), ErrorFrame()});
    EXPECT_EQ(h.Export(), "");
    EXPECT_EQ(h.ProgressReports(), (Reports{{3, 3}}));
}

// Frame 0 is an error, 1 and 2 are the read, 3 is the command and 4 is an error again. Reports
// carry the frame's index, so they start at 1, and the closing report is 5 of 5.
TEST(ResultsTranscriptExport, OneProgressReportPerDataFrame) {
    ResultsHarness h;
    h.AddPacket({ErrorFrame(), {0x4C, 0}, {0, 0x80}});
    h.AddPacket({{0x83, 0}, ErrorFrame()});
    h.Export();
    // The first byte of an access is read twice but reported once; error frames never.
    EXPECT_EQ(h.ProgressReports(), (Reports{{1, 5}, {2, 5}, {3, 5}, {5, 5}}));
}

// The slots are 0 error, 1 address, 2 error, 3 data, 4 error, 5 command. The error between address
// and data must not split the read, and packet ids stay 0 and 1.
TEST(ResultsTranscriptExport, ErrorFramesLeaveNoTrace) {
    ResultsHarness with_errors;
    with_errors.AddPacket({ErrorFrame(), {0x4C, 0}, ErrorFrame(), {0, 0x80}});
    with_errors.AddPacket({ErrorFrame(), {0x83, 0}});
    // Error frames take frame slots, so only the times show that they were there.
    EXPECT_EQ(
        with_errors.Export(),
        Transcript({Line("[0000]", TimeOf(1), "4C 80 ",
                         Description("ReadRegister(); ", "IRQStatus=[End Of TX] ")),
                    Line("[0001]", TimeOf(5), "83 ", "SendCommand( Software Initialization ); ")}));
}

// A read without data still gets its line, but only the head, with no register label and no
// padding. The first such read is closed by the start of another packet, the last by the end of
// the capture.
TEST(ResultsTranscriptExport, ReadEndingAfterItsAddressByte) {
    ResultsHarness h;
    h.AddPacket({{0x4C, 0}});
    h.AddPacket({{0x83, 0}});
    h.AddPacket({{0x5F, 0}});  // the last access of the capture, completed after the last frame
    EXPECT_EQ(h.Export(),
              Transcript({
                  Line("[0000]", TimeOf(0), "4C ", "ReadRegister(); "),
                  Line("[0001]", TimeOf(1), "83 ", "SendCommand( Software Initialization ); "),
                  Line("[0002]", TimeOf(2), "5F ", "ReadRegister(); "),
              }));
}

// A single write takes one data byte, so 0x83 after 01 21 is decoded as a new address byte, here a
// command. Its tag is blank because packet 0 already showed its id on the line before.
TEST(ResultsTranscriptExport, ThirdByteAfterASingleWriteStartsANewAccess) {
    ResultsHarness h;
    h.AddPacket({{0x01, 0}, {0x21, 0}, {0x83, 0}});
    h.AddPacket({{0x04, 0}, {0x7A, 0}, {0x05, 0}});
    const std::vector<std::string> lines = TranscriptLines(h.Export());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1],
              Line("[    ]", TimeOf(2), "83 ", "SendCommand( Software Initialization ); "));
    EXPECT_EQ(lines[2], Line("[0001]", TimeOf(3), "04 7A ",
                             Description("WriteRegister(); ", "TX timer setting, H-byte=7A; ; ")));
    // A write cut short by the end of its packet: the address byte alone.
    EXPECT_EQ(lines[3], Line("[    ]", TimeOf(5), "05 ", "WriteRegister(); "));
}

// Register texts, one line per access: the packets and, line by line, what follows the
// description's head (padded to 60 characters), from the line's 122nd character.
struct RegisterTextsCase {
    const char* name;
    // Texts are matched to accesses, not to packets: one packet that holds two reads needs two
    // entries in texts.
    std::vector<Packet> packets;
    std::vector<std::string> texts;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RegisterTextsCase. Without it, failure messages would show the struct as raw bytes.
void PrintTo(const RegisterTextsCase& c, std::ostream* os) {
    *os << c.name;
}

class ResultsTranscriptRegisterTexts : public ::testing::TestWithParam<RegisterTextsCase> {};

TEST_P(ResultsTranscriptRegisterTexts, FollowTheDescriptionsHead) {
    const RegisterTextsCase& c = GetParam();
    ResultsHarness h;
    for (const Packet& packet : c.packets) h.AddPacket(packet);
    const std::vector<std::string> lines = TranscriptLines(h.Export());
    // This must stop the test on a mismatch, since the loop indexes texts by line number and would
    // otherwise run past its end.
    ASSERT_EQ(lines.size(), c.texts.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // substr throws when a line is shorter than 121 characters, so a case may only hold
        // accesses that produce register text. A lone address byte belongs in a test of its own.
        EXPECT_EQ(lines[i].substr(121), c.texts[i]) << "line " << i;
    }
}

// The 0xFF bytes show the order of the names, from the top bit down: 0x80 is the first status name
// and 0x01 the last. For the target protocol, 0x12 sets just bits 4 and 1 and gives Felica and
// 212kb, where 0x00 gives ISO14443A and RESERVED, so a zero byte still yields two texts.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultsTranscriptRegisterTexts,
    ::testing::Values(
        RegisterTextsCase{
            "IrqStatusNamesEachSetBitOnce",
            {{{0x4C, 0}, {0, 0xFF}}, {{0x4C, 0}, {0, 0x01}}, {{0x4C, 0}, {0, 0x02}}},
            {"IRQStatus=[End Of TX] [RX Start] [1/3 < Fifo < 2/3] [CRC Error] [Parity Error] "
             "[Byte Framing/EOF Error] [Colltn Error] [No Response Time] ",
             "IRQStatus=[No Response Time] ", "IRQStatus=[Colltn Error] "}},
        RegisterTextsCase{"TargetProtocolFlagsAndSpeed",
                          {{{0x59, 0}, {0, 0x00}}, {{0x59, 0}, {0, 0xFF}}, {{0x59, 0}, {0, 0x12}}},
                          {"NFCTargetProtocol=[1rstCmd is ISO14443A] [Speed=RESERVED] ",
                           "NFCTargetProtocol=[RF Above Wakeup] [RF Above Coll] [RESERVED!] "
                           "[1rstCmd is Felica] [Passive Target@106 or Emulation] [ISO14443B Emul] "
                           "[Speed=424kb] ",
                           "NFCTargetProtocol=[1rstCmd is Felica] [Speed=212kb] "}},
        // Two read accesses in one packet.
        RegisterTextsCase{"EveryReadAccessWritesTheFifoLabelAgain",
                          {{{0x5F, 0}, {0, 0x01}, {0x5F, 0}, {0, 0x02}}},
                          {"FIFO I/O register=01; ", "FIFO I/O register=02; "}},
        RegisterTextsCase{"WritesToStatusRegistersUseTheGeneralWriteText",
                          {{{0x0C, 0}, {0x80, 0}}, {{0x19, 0}, {0x01, 0}}},
                          {"IRQ status=80; ; ", "NFC Target Protocol=01; ; "}}),
    test_support::CaseName());

// 0x6B is 0x40 + 0x20 + 0x0B: read, continuous, first register 0x0B. The register number goes up
// by one per data byte, so 0x80 lands on 0x0C and gets the status decoding, and 0x3E lands on
// 0x0D.
TEST(ResultsTranscriptExport, ContinuousReadFrom0x0B) {
    ResultsHarness h;
    h.AddPacket({{0x6B, 0}, {0, 0x5A}, {0, 0x80}, {0, 0x3E}});
    EXPECT_EQ(h.Export(),
              Transcript({Line("[0000]", TimeOf(0), "6B 5A 80 3E ",
                               Description("ContinuousReadRegister(); ",
                                           "Regulator and I/O control=5A ; "
                                           "IRQStatus=[End Of TX] "
                                           "Collision position and interrupt mask register=3E "
                                           "[Interrupt enable for collision error] "
                                           "[Interrupt enable for Parity] "
                                           "[Interrupt enable for CRC] "
                                           "[Interrupt enable for FIFO] ; "))}));
}

// Starting at 0x1E, the second data byte reaches 0x1F, and the register number stays there for the
// bytes after it. They all go on under the one FIFO label.
TEST(ResultsTranscriptExport, ContinuousReadFrom0x1EGivesTheFifoLabelOnce) {
    ResultsHarness h;
    h.AddPacket({{0x7E, 0}, {0, 0x0A}, {0, 0x01}, {0, 0x02}, {0, 0x03}});
    EXPECT_EQ(h.Export(), Transcript({Line("[0000]", TimeOf(0), "7E 0A 01 02 03 ",
                                           Description("ContinuousReadRegister(); ",
                                                       "TX length byte2=0A ; "
                                                       "FIFO I/O register=01; 02; 03; "))}));
}

// The address again stops at 0x1F, but a write repeats the label for every byte and ends each
// value with "; ; ", unlike the read above.
TEST(ResultsTranscriptExport, ContinuousWriteFrom0x1EUsesTheGeneralWriteText) {
    ResultsHarness h;
    h.AddPacket({{0x3E, 0}, {0x0A, 0}, {0x01, 0}, {0x02, 0}});
    EXPECT_EQ(h.Export(), Transcript({Line("[0000]", TimeOf(0), "3E 0A 01 02 ",
                                           Description("ContinuousWriteRegister(); ",
                                                       "TX length byte2=0A; ; "
                                                       "FIFO I/O register=01; ; "
                                                       "FIFO I/O register=02; ; "))}));
}

TEST(ResultsTranscriptExport, CommandNamesIncludingUnknownCodes) {
    ResultsHarness h;
    // All five commands share one packet, and each byte closes its access at once, so five lines
    // come out. The code is the byte without its top bit: 0x9A is command 0x1A and has a name,
    // 0x9B is 0x1B and has none.
    h.AddPacket({{0x9B, 0}, {0x9A, 0}, {0x80, 0}, {0x81, 0}, {0xFF, 0}});
    const std::vector<std::string> lines = TranscriptLines(h.Export());
    ASSERT_EQ(lines.size(), 5u);
    const char* names[] = {"UNKNOWN", "Receiver Gain Adjust", "Idle", "UNKNOWN", "UNKNOWN"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].substr(61), std::string("SendCommand( ") + names[i] + " ); ");
        EXPECT_EQ(lines[i].substr(0, 6), i == 0 ? "[0000]" : "[    ]");
    }
}

// Only a frame of another packet would end the continuous read. Frames 3 and 4 belong to no
// packet, so they are taken as further data, and the line keeps the blank tag from where the
// access began.
TEST(ResultsTranscriptExport, FramesInNoPacketContinueTheOpenAccess) {
    ResultsHarness h;
    h.AddPacket({{0x83, 0}, {0x7F, 0}, {0, 0x11}});
    h.AddFramesInNoPacket({{0, 0x22}, {0, 0x33}});
    EXPECT_EQ(h.Export(),
              Transcript({
                  Line("[0000]", TimeOf(0), "83 ", "SendCommand( Software Initialization ); "),
                  Line("[    ]", TimeOf(1), "7F 11 22 33 ",
                       Description("ContinuousReadRegister(); ", "FIFO I/O register=11; 22; 33; ")),
              }));
}

TEST(ResultsTranscriptExport, AccessesInNoPacketAreTaggedUnknown) {
    ResultsHarness h;
    h.AddPacket({{0x83, 0}});
    h.AddFramesInNoPacket({{0x8F, 0}, {0x44, 0}, {0, 0x12}, {0x83, 0}});
    EXPECT_EQ(h.Export(),
              Transcript({
                  Line("[0000]", TimeOf(0), "83 ", "SendCommand( Software Initialization ); "),
                  Line("[????]", TimeOf(1), "8F ", "SendCommand( Reset ); "),
                  Line("[????]", TimeOf(2), "44 12 ",
                       Description("ReadRegister(); ", "TX timer setting, H-byte=12 ; ")),
                  Line("[????]", TimeOf(4), "83 ", "SendCommand( Software Initialization ); "),
              }));
}

// 0x1234C is printed in full, but its low byte 0x4C makes it a single read. Likewise 0x1221
// appears whole as the value while 0x21 picks the mode texts. 0x500000083 needs more than 32 bits
// and loses its leading 5, leaving 83.
TEST(ResultsTranscriptExport, WideWordsShowTheirLow32BitsAndDecideOnTheLow8) {
    CaptureSetup setup;
    setup.bits_per_transfer = 16;
    ResultsHarness h(setup);
    h.AddPacket({{0x1234C, 0x0}, {0x0, 0xABC80}});
    h.AddPacket({{0x7701, 0}, {0x1221, 0}});
    h.AddPacket({{0x500000083, 0}});
    EXPECT_EQ(h.Export(),
              Transcript({
                  Line("[0000]", TimeOf(0), "1234C ABC80 ",
                       Description("ReadRegister(); ", "IRQStatus=[End Of TX] ")),
                  Line("[0001]", TimeOf(2), "7701 1221 ",
                       Description("WriteRegister(); ",
                                   "ISO Control=1221; "
                                   "[ISO15693 low bit rate, 6.62 kbps, one "
                                   "subcarrier, 1 out of 256] "
                                   "[NFC or Card Emulation Mode] [Direct Mode 0] "
                                   "[RX CRC (CRC is present in the response)] ; ")),
                  Line("[0002]", TimeOf(4), "83 ", "SendCommand( Software Initialization ); "),
              }));
}

TEST(ResultsTranscriptExport, PacketIdsBeyondFourHexDigitsWidenTheTag) {
    ResultsHarness h;
    // Ids start at 0, so 0x10001 packets are needed for the last one to have id 0x10000, the first
    // with five hex digits.
    for (U64 i = 0; i < 0x10001; ++i) h.AddPacket({{0x83, 0}});
    const std::vector<std::string> lines = TranscriptLines(h.Export());
    ASSERT_EQ(lines.size(), 0x10001u);
    EXPECT_EQ(lines[0xFFFF].substr(0, 7), "[FFFF] ");
    // Frame 0x10000 starts at sample 100 + 16 * 65536 = 1048676.
    const std::string& wide = lines[0x10000];
    EXPECT_EQ(wide.substr(0, 27), "[10000] " + PadTo("1.048676", 19));
    // The wider tag moves the bytes to index 27, but 3 + 29 characters after it bring "> " back to
    // index 59. The byte column gives up one blank, so the descriptions stay aligned.
    EXPECT_EQ(wide.substr(27),
              "83 " + std::string(29, ' ') + "> SendCommand( Software Initialization ); ");
}

TEST(ResultsTranscriptExport, LongTimeTextsGetOneBlankAfterThem) {
    CaptureSetup setup;
    setup.sample_rate = 2'000'000'000u;  // ten decimals
    // 10^17 samples at 2 x 10^9 per second are 50000000 seconds. Eight digits, the point and ten
    // decimals make 19 characters, which fill the time field exactly and leave no padding to
    // separate it from the bytes.
    setup.first_sample = 100'000'000'000'000'000ull;
    ResultsHarness h(setup);
    h.AddPacket({{0x83, 0}});
    const std::string time = "50000000.0000000000";
    ASSERT_EQ(time.size(), 19u);
    EXPECT_EQ(h.Export(), "\n[0000] " + time + " 83 " + std::string(29, ' ') +
                              "> SendCommand( Software Initialization ); ");
}

TEST(ResultsTranscriptExport, TimesBeforeTheTriggerAreNegative) {
    CaptureSetup setup;
    // Frame 0 starts at sample 100, 16 samples before the trigger, hence -0.000016. Frame 1 starts
    // on the trigger itself and must read as zero without a sign. The minus takes its place from
    // the padding, so the columns do not move.
    setup.trigger_sample = 116;
    ResultsHarness h(setup);
    h.AddPacket({{0x83, 0}});
    h.AddPacket({{0x83, 0}});
    const std::vector<std::string> lines = TranscriptLines(h.Export());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 26), "[0000] " + PadTo("-0.000016", 19));
    EXPECT_EQ(lines[1].substr(0, 26), "[0001] " + PadTo("0.000000", 19));
}

// Cancelling at the frame of MISO 0x22: the file ends with what that step wrote, and the open
// access's description is never written.
void FillForCancel(ResultsHarness& h) {
    h.AddPacket({{0x83, 0}});
    h.AddPacket({{0x7F, 0}, {0, 0x11}, {0, 0x22}, {0, 0x33}});
    h.AddPacket({{0x83, 0}});
    // The number is the frame index that the progress report carries. Frame 0 is the command, 1
    // the address 0x7F, 2 the byte 0x11 and 3 the byte 0x22, out of six frames.
    h.CancelAtProgress(3);
}

TEST(ResultsTranscriptExport, CancelKeepsWhatWasWrittenUpToThatFrame) {
    ResultsHarness h;
    FillForCancel(h);
    EXPECT_EQ(
        h.Export(),
        Transcript({Line("[0000]", TimeOf(0), "83 ", "SendCommand( Software Initialization ); "),
                    "[0001] " + PadTo(TimeOf(1), 19) + "7F 11 22 "}));
    // The list stops at the cancelled frame: there is no closing 6 of 6 report, which tells a
    // cancelled export from a finished one.
    EXPECT_EQ(h.ProgressReports(), (Reports{{0, 6}, {1, 6}, {2, 6}, {3, 6}}));
}

// The tag, time and address byte are written before the first report is made, so a cancel there
// still leaves them in the file.
TEST(ResultsTranscriptExport, CancelInTheFirstStepKeepsItsLineStart) {
    ResultsHarness h;
    h.AddPacket({{0x4C, 0}, {0, 0x80}});
    h.CancelAtProgress(0);
    EXPECT_EQ(h.Export(), "\n[0000] " + PadTo(TimeOf(0), 19) + "4C ");
}

TEST(ResultsTranscriptExport, HostCanDiscardACancelledExport) {
    ResultsHarness h;
    FillForCancel(h);
    h.Export();  // creates the file
    {
        // The inner block closes the stream, so the old content is on disk before the next export
        // begins.
        std::ofstream old(h.ExportPath(), std::ios::binary | std::ios::trunc);
        old << "previous export";
    }
    {
        host::DiagnosticsScope scope(false);
        scope.SetDiscardCancelledExports(true);
        // The cancel set up by FillForCancel also applies to this second export of the same
        // results. The checks below tell a cancel from a file error, and the old content must
        // survive it.
        h.Results().WriteExportFile(h.ExportPath().c_str(), Hexadecimal, 0);
        EXPECT_TRUE(scope.ExportCancelled());
        EXPECT_TRUE(scope.FileErrors().empty());
    }
    EXPECT_EQ(ReadFile(h.ExportPath()), "previous export");
}

}  // namespace
}  // namespace results_test
