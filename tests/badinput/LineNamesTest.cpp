// Lines are found by their exact name, else by the one name that differs only in case,
// else by index; an index selects either of two lines that share a name.
#include <gtest/gtest.h>

#include "Fixtures.h"

namespace badinput {
namespace {

// Probes CLK, MOSI, CLK, CS; the session's words are clocked on the first CLK.
const std::map<std::string, std::string> kTwinProbes{
    {"total probes", "4"}, {"probe3", "CLK"}, {"probe4", "CS"}};

RunResult Frames(const std::string& file, const std::vector<std::string>& lines) {
    std::vector<std::string> args{"decode", file, "--frames"};
    args.insert(args.end(), lines.begin(), lines.end());
    return RunQuobe(args);
}

TEST(LineNames, AnyNameThatFindsOneLineDecodesAsItsIndex) {
    const ScratchDir dir;
    const std::string file = dir.File("twins.sr");
    WriteFile(file, Session(kTwinProbes));
    const RunResult by_index = Frames(file, {"--clock", "0", "--mosi", "1"});
    ASSERT_EQ(by_index.status, 0) << by_index.err;
    ASSERT_EQ(Lines(by_index.out), (std::vector<std::string>{"     0  0.000005      MOSI: 0xA5",
                                                             "     1  0.000021      MOSI: 0x3C"}));
    for (const std::vector<std::string>& lines :
         std::vector<std::vector<std::string>>{{"--clock", "0", "--mosi", "MOSI"},
                                               {"--clock", "0", "--mosi", "mosi"},
                                               {"--clock", "0", "--mosi", "MoSi"}}) {
        const RunResult run = Frames(file, lines);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, by_index.out) << lines[3];
    }
    // The other CLK, which never ticks, by its index.
    const RunResult other = Frames(file, {"--clock", "2", "--mosi", "MOSI"});
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(other.out, "");
}

// A message about a line of a capture with many lines lists the first few dozen of them
// and says how many more there are.
TEST(LineNames, AMessageListsAFewDozenLinesAtMost) {
    std::string vcd = "$timescale 1 ns $end\n";
    std::string first = "#0\n";
    for (int i = 0; i < 40; ++i) {
        vcd += "$var wire 1 c" + std::to_string(i) + " w" + std::to_string(i) + " $end\n";
        first += "0c" + std::to_string(i) + "\n";
    }
    const ScratchDir dir;
    const std::string file = dir.File("forty.vcd");
    WriteFile(file, vcd + "$enddefinitions $end\n" + first + "#10\n");
    const RunResult run = Frames(file, {"--clock", "clk", "--mosi", "w1"});
    EXPECT_EQ(run.status, 2);
    std::string listed;
    for (int i = 0; i < 32; ++i) listed += (i > 0 ? ", w" : "w") + std::to_string(i);
    EXPECT_EQ(run.err, "quobe-spi: error: " + file +
                           ": no line \"clk\" for --clock; the capture's lines are: " + listed +
                           " and 8 more\n");
}

}  // namespace
}  // namespace badinput
