// How an acquisition ends besides its sample limit: SIGTERM or Ctrl-C during a continuous
// one finishes the output and the session (exit 0); a decoder that falls behind stops it at
// the queue's bound, keeping what was decoded and saved, and says how far it got (exit 1).
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <thread>

#include "AcquireSupport.h"

namespace acquiretest {
namespace {

// The samples of a session, as `info` tells them.
std::string SessionSamples(const std::string& session) {
    const RunResult info = RunQuobe({"info", session});
    EXPECT_EQ(info.status, 0) << info.err;
    std::smatch match;
    return std::regex_search(info.out, match, std::regex("samples +([0-9]+)")) ? match[1].str() : "";
}

TEST(AcquireEnding, SignalEndsAContinuousAcquisitionWithCompleteOutputs) {
    QUOBE_SKIP_WITHOUT_ACQUISITION();
    for (int signal : {SIGTERM, SIGINT}) {
        ScratchDir dir;
        const std::string output = dir.File("out.json");
        const std::string saved = dir.File("acquired.sr");
        ChildProcess child(kQuobeProgram,
                           Joined(Joined({"decode", "--continuous", "--json", "-o", output, "--save", saved},
                                         DemoDevice("200k")),
                                  Joined(kDemoLines, {"-q"})));
        ASSERT_TRUE(child.WaitUntilThreadNamed("acquisition"));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        child.Signal(signal);
        const RunResult run = child.Finish();
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // The session holds what was acquired, and the output is its decode.
        const std::string samples = SessionSamples(saved);
        ASSERT_FALSE(samples.empty());
        EXPECT_GT(std::stoull(samples), 0u);
        const RunResult file = RunQuobe(Joined(Joined({"decode", saved, "--json"}, kDemoLines), {"-q"}));
        ASSERT_EQ(file.status, 0) << file.err;
        EXPECT_FALSE(file.out.empty());
        EXPECT_EQ(ReadFile(output), file.out);
    }
}

TEST(AcquireEnding, FallingBehindStopsAtTheBoundAndKeepsWhatWasDone) {
    QUOBE_SKIP_WITHOUT_ACQUISITION();
    ScratchDir dir;
    const std::string output = dir.File("out.txt");
    const std::string saved = dir.File("acquired.sr");
    // The capture's writer takes 20 ms per block: at 1 MHz the queue fills in moments.
    const ScopedEnv slow("QUOBE_TEST_SLOW_CAPTURE_US", "20000");
    const RunResult run = RunQuobe(
        Joined(Joined({"decode", "--continuous", "--queue", "20000", "--frames", "-o", output, "--save", saved},
                      DemoDevice()),
               Joined(kDemoLines, {"-q"})));
    ASSERT_EQ(run.status, 1) << run.err;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.err, match,
                                  std::regex("^quobe-spi: error: demo: decoding fell behind the "
                                             "device: acquisition stopped after ([0-9]+) samples")))
        << run.err;
    EXPECT_NE(run.err.find("20000 samples"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("raise --queue"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    // Both outputs were kept, and hold the samples that the message counts.
    EXPECT_EQ(SessionSamples(saved), match[1].str());
    const RunResult file = RunQuobe(Joined(Joined({"decode", saved, "--frames"}, kDemoLines), {"-q"}));
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(ReadFile(output), file.out);
}

}  // namespace
}  // namespace acquiretest
