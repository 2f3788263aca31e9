// What the program refuses of a device and its options, and a device lost during the
// acquisition: one line naming the device and the choices, exit 2 for what the command
// line can fix (driver, option, rate, channel) and 1 for a device not found or lost; in
// every case the good files that -o and --save name are left as they were.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <ostream>

#include "AcquireSupport.h"
#include "tests/support/CaseName.h"

namespace acquiretest {
namespace {

// One refused command line. The text in `says` need only occur somewhere in the error line; `hook`
// is an environment variable and its value, set just for that run.
struct Refusal {
    std::string name;
    std::vector<std::string> args;  // before the lines and the outputs
    int status;
    std::string says;
    // The variable's name is a plain pointer because ScopedEnv keeps that pointer to unset the
    // variable later; a string literal lives long enough.
    std::optional<std::pair<const char*, std::string>> hook;
};

// Must stay above kRefusals, whose initialiser copies it: such objects in one source file are
// built in order of definition.
const std::vector<std::string> kDemo{"--driver", "demo:analog_channels=0"};

// Rows other than NoLimit carry --samples or --continuous, so a missing limit cannot be the reason
// for their refusal. LineNotAcquired leaves D0 out of --channels while kDemoLines uses D0 as the
// clock.
const std::vector<Refusal> kRefusals{
    {"UnknownDriver", {"--driver", "nosuch", "--samples", "100"}, 2,
     "nosuch: unknown driver; the drivers are ", {}},
    {"UnknownScanOption", {"--driver", "demo:colour=red", "--samples", "100"}, 2,
     "demo: the driver takes no option \"colour\"; it takes logic_channels, analog_channels", {}},
    {"UnknownOption", Joined(kDemo, {"--config", "colour=red", "--samples", "100"}), 2,
     "demo: the device has no option \"colour\"; it has ", {}},
    {"UnsupportedRate", Joined(kDemo, {"--config", "samplerate=2G", "--samples", "100"}), 2,
     "demo: the device does not support a sample rate of 2 GHz; it supports 1 Hz to 1 GHz", {}},
    {"RateThatIsNoNumber", Joined(kDemo, {"--config", "samplerate=fast", "--samples", "100"}), 2,
     "demo: \"fast\" is not a count", {}},
    {"ValueNotOffered", Joined(kDemo, {"--config", "pattern=plaid", "--samples", "100"}), 2,
     "demo: pattern cannot be \"plaid\"; it can be sigrok, random, incremental", {}},
    {"UnknownChannel", Joined(kDemo, {"--channels", "D0,D9", "--samples", "100"}), 2,
     "demo: no channel \"D9\"; its logic channels are D0, D1", {}},
    {"AnalogChannel", {"--driver", "demo", "--channels", "D0,A1", "--samples", "100"}, 2,
     "demo: A1 is not a logic channel", {}},
    {"LineNotAcquired", Joined(kDemo, {"--channels", "D1,D4,D5,D7", "--samples", "100"}), 2,
     "D0", {}},
    {"NoLimit", kDemo, 2, "--samples N, --time T or --continuous", {}},
    {"NotFound", {"--driver", "agilent-dmm:conn=/dev/quobe-no-such-port", "--samples", "100"}, 1,
     "agilent-dmm:conn=/dev/quobe-no-such-port: no device found", {}},
    {"Unplugged", Joined(kDemo, {"--continuous"}), 1,
     "demo: the device was lost after 3000 samples (unplugged?)",
     std::pair{"QUOBE_TEST_UNPLUG_AFTER", std::string("3000")}},
};

// GoogleTest finds this by argument-dependent lookup, so it must share the namespace of Refusal;
// failures then show the row's name instead of raw bytes.
void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

class AcquireRefusal : public ::testing::TestWithParam<Refusal> {};

// Both output files get known text before the run, so a refusal that truncated, replaced or
// removed one of them shows up in the comparisons afterwards.
TEST_P(AcquireRefusal, SaysWhatAndLeavesTheOutputsAlone) {
    QUOBE_SKIP_WITHOUT_ACQUISITION();
    const Refusal& refusal = GetParam();
    ScratchDir dir;
    const std::string output = dir.File("out.txt");
    const std::string saved = dir.File("kept.sr");
    WriteFile(output, "a good output\n");
    WriteFile(saved, "a good session\n");
    // Declared outside the `if` so that the variable stays set during the run and is unset when
    // the test ends. ScopedEnv cannot be copied, hence emplace.
    std::optional<ScopedEnv> hook;
    if (refusal.hook) hook.emplace(refusal.hook->first, refusal.hook->second);
    const RunResult run = RunQuobe(Joined(Joined({"decode"}, refusal.args),
                                          Joined(kDemoLines, {"-o", output, "--save", saved})));
    // These checks are EXPECT, not ASSERT, so a wrong status or message does not hide whether the
    // files survived.
    EXPECT_EQ(run.status, refusal.status) << run.err;
    EXPECT_TRUE(run.err.starts_with("quobe-spi: error: ")) << run.err;
    // The first newline must be the last character, which means exactly one line: for "ab\n" both
    // sides are 2. For an empty text both sides would wrap to npos, a case that the prefix check
    // above catches.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find(refusal.says), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(output), "a good output\n");
    EXPECT_EQ(ReadFile(saved), "a good session\n");
    // No temporary file is left beside them.
    EXPECT_EQ(dir.Entries().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, AcquireRefusal, ::testing::ValuesIn(kRefusals),
                         test_support::CaseName());

// --save follows -o's refusals: not over the output, not over the capture being read.
TEST(AcquireSave, RefusesTheOutputAndTheInput) {
    QUOBE_SKIP_WITHOUT_ACQUISITION();
    ScratchDir dir;
    const std::string session = dir.File("traffic.sr");
    // ASSERT, because every case below replays this session.
    ASSERT_EQ(RunQuobe({"simulate", "-o", session, "--samples", "20000"}).status, 0);
    // Compared again after the three refusals below, since the first of them names the session as
    // its own --save target.
    const std::string before = ReadFile(session);
    const std::vector<std::string> lines{"--clock", "CLOCK", "--mosi", "MOSI"};
    const RunResult over_input = RunQuobe(Joined({"decode", "--replay", session, "--save", session}, lines));
    EXPECT_EQ(over_input.status, 2) << over_input.err;
    EXPECT_NE(over_input.err.find("is the capture being read"), std::string::npos) << over_input.err;
    const std::string output = dir.File("same.sr");
    const RunResult over_output =
        RunQuobe(Joined({"decode", "--replay", session, "--save", output, "-o", output}, lines));
    EXPECT_EQ(over_output.status, 2) << over_output.err;
    EXPECT_NE(over_output.err.find("is also the output file"), std::string::npos) << over_output.err;
    // Here the name given to --save does not end in .sr; just the exit status is checked, not the
    // wording.
    const RunResult not_a_session =
        RunQuobe(Joined({"decode", "--replay", session, "--save", dir.File("keep.txt")}, lines));
    EXPECT_EQ(not_a_session.status, 2) << not_a_session.err;
    EXPECT_EQ(ReadFile(session), before);
    EXPECT_FALSE(test_support::Exists(output));
    // And -o's other refusals, such as a read-only file.
    const std::string read_only = dir.File("read-only.sr");
    // The content has to be written before chmod takes the write permission away.
    WriteFile(read_only, "a good session\n");
    ASSERT_EQ(::chmod(read_only.c_str(), 0444), 0);
    const RunResult refused =
        RunQuobe(Joined({"decode", "--replay", session, "--save", read_only}, lines));
    EXPECT_EQ(refused.status, 2) << refused.err;
    // The space after the path makes sure that the whole name was printed and that a reason
    // follows it.
    EXPECT_NE(refused.err.find("decode: --save " + read_only + " "), std::string::npos)
        << refused.err;
    EXPECT_EQ(ReadFile(read_only), "a good session\n");
}

}  // namespace
}  // namespace acquiretest
