// Text from a capture never reaches the terminal raw: probe names that hold terminal
// control sequences, a carriage return, C1 controls or bytes that are not UTF-8 are shown
// escaped by `info`, in error messages and in warnings.
#include <gtest/gtest.h>

#include "Fixtures.h"

namespace badinput {
namespace {

// Nothing but printable ASCII and line feeds: every fixture here is ASCII once escaped.
::testing::AssertionResult TerminalSafe(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c != '\n' && (byte < 0x20 || byte > 0x7E)) {
            return ::testing::AssertionFailure() << "raw byte " << int(byte) << " in: " << text;
        }
    }
    return ::testing::AssertionSuccess();
}

const std::map<std::string, std::string> kHostileProbes{
    {"probe1", "\x1b]0;owned\a\x1b[2J"},  // retitles and clears the terminal
    {"probe2", "MO\rSI"},                 // overwrites the start of the line
    {"probe3", "C\x80LK\xc2\x9b"},        // not UTF-8, then the C1 control CSI
    {"total probes", "3"},
};

TEST(TerminalSafety, InfoShowsHostileProbeNamesEscaped) {
    const ScratchDir dir;
    WriteFile(dir.File("hostile.sr"), Session(kHostileProbes));
    const RunResult outcome = RunQuobe({"info", dir.File("hostile.sr")});
    ASSERT_TRUE(outcome.exited && outcome.status == 0) << outcome.err;
    EXPECT_TRUE(TerminalSafe(outcome.out));
    EXPECT_NE(outcome.out.find("  0      \\x1b]0;owned\\x07\\x1b[2J  low"), std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find(" MO\\x0dSI "), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find(" C\\x80LK\\xc2\\x9b "), std::string::npos) << outcome.out;
}

TEST(TerminalSafety, AnErrorListingTheLinesShowsThemEscaped) {
    const ScratchDir dir;
    WriteFile(dir.File("hostile.sr"), Session(kHostileProbes));
    const RunResult outcome = RunQuobe({"decode", dir.File("hostile.sr"), "--clock", "SCK"});
    ASSERT_TRUE(outcome.exited) << outcome.err;
    EXPECT_EQ(outcome.status, 2);
    EXPECT_TRUE(TerminalSafe(outcome.err));
    EXPECT_EQ(Lines(outcome.err).size(), 1u) << outcome.err;
    EXPECT_NE(outcome.err.find("\\x1b]0;owned\\x07\\x1b[2J, MO\\x0dSI, C\\x80LK\\xc2\\x9b"),
              std::string::npos)
        << outcome.err;
}

TEST(TerminalSafety, RandomBytesQuotedFromAVcdAreEscaped) {
    const ScratchDir dir;
    WriteFile(dir.File("random.vcd"), "\x80\xfe\x9b\x1b[31m $end\n");
    const RunResult outcome = RunQuobe({"info", dir.File("random.vcd")});
    ASSERT_TRUE(outcome.exited) << outcome.err;
    EXPECT_EQ(outcome.status, 2);
    EXPECT_TRUE(TerminalSafe(outcome.err));
    EXPECT_NE(outcome.err.find("\\x80\\xfe\\x9b"), std::string::npos) << outcome.err;
}

TEST(TerminalSafety, WarningsNamingAWireShowItEscaped) {
    const ScratchDir dir;
    WriteFile(dir.File("bus.vcd"),
              "$timescale 1 ns $end\n$var wire 1 ! clk $end\n$var wire 8 # bus\x9b\xff $end\n"
              "$enddefinitions $end\n#0\n0!\n#10\n");
    const RunResult outcome = RunQuobe({"info", dir.File("bus.vcd")});
    ASSERT_TRUE(outcome.exited && outcome.status == 0) << outcome.err;
    EXPECT_TRUE(TerminalSafe(outcome.err));
    EXPECT_NE(outcome.err.find("quobe-spi: warning: " + dir.File("bus.vcd") +
                               ": vector wire bus\\x9b\\xff (8 bits)"),
              std::string::npos)
        << outcome.err;
}

}  // namespace
}  // namespace badinput
