// An acquisition decodes while it acquires to the bytes that its own saved session gives
// when decoded as a file, in every output form; the demo's samples give a known transcript;
// a session replayed through the acquisition path (real SPI traffic) decodes as the file.
#include <gtest/gtest.h>

#include <ostream>

#include "AcquireSupport.h"
#include "tests/support/CaseName.h"

namespace acquiretest {
namespace {

struct Form {
    std::string name;
    std::vector<std::string> flags;
};

const std::vector<Form> kForms{
    {"Export", {}},
    {"Frames", {"--frames"}},
    {"Json", {"--json"}},
    {"Table", {"--table"}},
    {"Decimal", {"--table", "--base", "dec"}},
};

void PrintTo(const Form& form, std::ostream* out) {
    *out << form.name;
}

class AcquiredForm : public ::testing::TestWithParam<Form> {};

TEST_P(AcquiredForm, IsTheDecodeOfTheSavedSession) {
    QUOBE_SKIP_WITHOUT_ACQUISITION();
    ScratchDir dir;
    const std::string saved = dir.File("acquired.sr");
    const std::vector<std::string> form = Joined(kDemoLines, GetParam().flags);
    const RunResult live = RunQuobe(Joined(Joined({"decode", "--samples", "20000", "--save", saved},
                                                  DemoDevice()),
                                           Joined(form, {"-q"})));
    ASSERT_EQ(live.status, 0) << live.err;
    ASSERT_FALSE(live.out.empty());
    const RunResult file = RunQuobe(Joined(Joined({"decode", saved}, form), {"-q"}));
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(live.out, file.out);
}

INSTANTIATE_TEST_SUITE_P(Forms, AcquiredForm, ::testing::ValuesIn(kForms),
                         test_support::CaseName());

TEST(Acquire, DemoSamplesGiveTheKnownTranscript) {
    QUOBE_SKIP_WITHOUT_ACQUISITION();
    const RunResult run =
        RunQuobe(Joined(Joined({"decode", "--samples", "4096"}, DemoDevice()), Joined(kDemoLines, {"-q"})));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, ReadFile(kGolden + "/demo-incremental.txt"));
}

TEST(Acquire, SummaryNamesTheDeviceAndCountsAsTheFile) {
    QUOBE_SKIP_WITHOUT_ACQUISITION();
    ScratchDir dir;
    const std::string saved = dir.File("acquired.sr");
    const RunResult live = RunQuobe(
        Joined(Joined({"summary", "--samples", "20000", "--save", saved}, DemoDevice()), kDemoLines));
    ASSERT_EQ(live.status, 0) << live.err;
    const RunResult file = RunQuobe(Joined({"summary", saved}, kDemoLines));
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_TRUE(live.out.starts_with("capture:          demo\n")) << live.out;
    // Everything after the capture's name is the same.
    EXPECT_EQ(live.out.substr(live.out.find('\n')), file.out.substr(file.out.find('\n')));
}

// Real SPI traffic: a session that `simulate` wrote, replayed as a virtual device, reaches
// the same data-feed callback as a device's packets.
TEST_P(AcquiredForm, ReplayedSessionDecodesAsTheFile) {
    QUOBE_SKIP_WITHOUT_ACQUISITION();
    ScratchDir dir;
    const std::string session = dir.File("traffic.sr");
    const RunResult simulated = RunQuobe({"simulate", "-o", session, "--samples", "300000"});
    ASSERT_EQ(simulated.status, 0) << simulated.err;
    const std::vector<std::string> form =
        Joined({"--clock", "CLOCK", "--mosi", "MOSI", "--miso", "MISO", "--enable", "ENABLE", "-q"},
               GetParam().flags);
    const RunResult replayed = RunQuobe(Joined({"decode", "--replay", session}, form));
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    const RunResult file = RunQuobe(Joined({"decode", session}, form));
    ASSERT_EQ(file.status, 0) << file.err;
    ASSERT_FALSE(file.out.empty());
    EXPECT_EQ(replayed.out, file.out);
}

// A capture triggered on chip select, replayed as a device: --enable-at-start decodes the
// transfer under way when the acquisition begins, as it does for the file.
TEST(Acquire, TheTransferUnderWayAtTheStartDecodesWithEnableAtStart) {
    QUOBE_SKIP_WITHOUT_ACQUISITION();
    const std::string capture =
        test_support::kSpiCaptures + "/allmodes/spi_0x35_cpol0_cpha0_trigger_cs_falling_ok.sr";
    const std::vector<std::string> flags{"--clock",  "CLK",  "--mosi",           "MOSI",
                                         "--miso",   "MISO", "--enable",         "CS#",
                                         "--frames", "-q",   "--enable-at-start"};
    const RunResult replayed = RunQuobe(Joined({"decode", "--replay", capture}, flags));
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    const RunResult file = RunQuobe(Joined({"decode", capture}, flags));
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(replayed.out, file.out);
    EXPECT_EQ(replayed.out,
              "     0  0.00000081    MOSI: 0x35;  MISO: 0x00\n"
              "     1  0.00000956    MOSI: 0x35;  MISO: 0x00\n"
              "     2  0.00001825    MOSI: 0x35;  MISO: 0x00\n");
}

}  // namespace
}  // namespace acquiretest
