// Ctrl-C and SIGTERM while a capture is still arriving (a pipe, a followed file): the first
// ends the capture where it stands and the output is finished as at any capture's end;
// a second aborts. While the header has not arrived, Ctrl-C aborts at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "AppTestSupport.h"
#include "Expectations.h"
#include "tests/support/CaseName.h"

namespace apptest {
namespace {

// The capture's reading thread, which starts once the header is read (CaptureStream).
const std::string kReaderThread = "capture-reader";

const std::vector<std::string> kWorkedFlags = {"--clock",  "SCK", "--mosi", "MOSI",
                                               "--enable", "CS",  "--bits", "2"};

std::vector<std::string> Args(std::vector<std::string> args,
                              const std::vector<std::string>& more = kWorkedFlags) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The worked example up to its second ENABLE period: the header and the first period.
std::string FirstPeriod() {
    const std::string capture = ReadFile(kFixtures + "/worked-example.vcd");
    return capture.substr(0, capture.find("#300"));
}

// What decode writes for `capture` read whole from a regular file.
std::string DecodedAsFile(const ScratchDir& dir, const std::string& capture) {
    const std::string path = dir.File("as-file.vcd");
    WriteFile(path, capture);
    const RunResult run = RunQuobe(Args({"decode", path}));
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

struct EndingSignal {
    const char* name;
    int signal;
};

class FirstSignal : public ::testing::TestWithParam<EndingSignal> {};

TEST_P(FirstSignal, EndsAPipedCaptureWhereItStandsAndFinishesTheOutput) {
    ScratchDir dir;
    const std::string target = dir.File("out.txt");
    WriteFile(target, "an older export\n");
    ChildProcess child(kQuobeProgram, Args({"decode", "-", "--format", "vcd", "-o", target}));
    // The writer keeps the pipe open, so the decoder waits for more.
    child.Write(FirstPeriod());
    ASSERT_TRUE(child.WaitUntilThreadNamed(kReaderThread));
    child.Signal(GetParam().signal);
    const RunResult result = child.Finish(false);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFile(target), DecodedAsFile(dir, FirstPeriod()));
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"as-file.vcd", "out.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, FirstSignal,
                         ::testing::Values(EndingSignal{"Interrupt", SIGINT},
                                           EndingSignal{"Terminate", SIGTERM}),
                         test_support::CaseName());

TEST(AppInterrupt, SecondCtrlCAbortsALiveCapture) {
    ScratchDir dir;
    // Small enough to sit in the pipe at once, and with more output than a pipe holds, so
    // that the program is still writing when the second Ctrl-C comes.
    const std::string capture = dir.File("traffic.vcd");
    const RunResult simulated = RunQuobe({"simulate", "-o", capture, "--samples", "20000"});
    ASSERT_EQ(simulated.status, 0) << simulated.err;
    ChildProcess child(kQuobeProgram, {"decode", "-", "--clock", "2", "--mosi", "0", "--miso", "1",
                                       "--enable", "3", "--bits", "1", "--json"});
    child.Write(ReadFile(capture));
    ASSERT_TRUE(child.WaitUntilThreadNamed(kReaderThread));
    child.Signal(SIGINT);
    // The first Ctrl-C ends the capture and its reading thread; the program goes on to
    // write more than its output pipe holds and waits there for a reader.
    ASSERT_TRUE(child.WaitUntilThreadNamed(kReaderThread, false));
    child.Signal(SIGINT);
    const RunResult result = child.Finish(false);
    EXPECT_EQ(result.status, 130);
}

TEST(AppInterrupt, CtrlCBeforeTheHeaderHasComeAborts) {
    ScratchDir dir;
    const std::string target = dir.File("out.txt");
    WriteFile(target, "an older export\n");
    ChildProcess child(kQuobeProgram, {"decode", "-", "--clock", "0", "-o", target});
    ASSERT_TRUE(child.WaitUntilCatching(SIGINT));
    child.Signal(SIGINT);
    const RunResult result = child.Finish(false);
    EXPECT_EQ(result.status, 130);
    EXPECT_EQ(result.err, "quobe-spi: interrupted\n");
    EXPECT_EQ(ReadFile(target), "an older export\n");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"out.txt"});
}

// A FIFO that no one opens on the other side: the program waits for it without blocking
// where a signal could not end the wait, so the first Ctrl-C (or, in a live run, SIGTERM)
// ends it with status 130 and nothing written.
struct FifoWait {
    const char* name;
    // The arguments, with `fifo` the FIFO and `dir` the scratch folder.
    std::function<std::vector<std::string>(const ScratchDir& dir, const std::string& fifo)> args;
    const char* fifo_name;
    int signal;
    // 130 after "quobe-spi: interrupted"; a SIGTERM that ends a run that is not live ends
    // it at once by the signal (128 + 15), as ever, with nothing written either.
    int status = 130;
};

const std::vector<std::string> kSampleLines = {"--clock", "CLK", "--mosi", "MOSI"};

const FifoWait kFifoWaits[] = {
    {"DecodeToAnOutputFifo",
     [](const ScratchDir&, const std::string& fifo) {
         return Joined({"decode", kSample, "-o", fifo}, kSampleLines);
     },
     "out.fifo", SIGINT},
    {"DecodeFramesToAnOutputFifo",
     [](const ScratchDir&, const std::string& fifo) {
         return Joined({"decode", kSample, "--frames", "-o", fifo}, kSampleLines);
     },
     "out.fifo", SIGINT},
    {"ViewToAnOutputFifo",
     [](const ScratchDir&, const std::string& fifo) {
         return Joined({"view", kSample, "-o", fifo}, kSampleLines);
     },
     "page.fifo", SIGINT},
    {"SimulateToAnOutputFifo",
     [](const ScratchDir&, const std::string& fifo) {
         return std::vector<std::string>{"simulate", "--samples", "1000", "-o", fifo};
     },
     "traffic.vcd", SIGINT},
    {"SimulateASessionToAnOutputFifo",
     [](const ScratchDir&, const std::string& fifo) {
         return std::vector<std::string>{"simulate", "--samples", "1000", "-o", fifo};
     },
     "traffic.sr", SIGINT},
    {"DecodeWithSettingsFromAFifo",
     [](const ScratchDir&, const std::string& fifo) {
         return std::vector<std::string>{"decode", kSample, "--settings", "@" + fifo};
     },
     "spi.settings", SIGINT},
    {"SimulateWithSettingsFromAFifo",
     [](const ScratchDir& dir, const std::string& fifo) {
         return std::vector<std::string>{"simulate", "-o", dir.File("traffic.vcd"), "--settings",
                                         "@" + fifo};
     },
     "spi.settings", SIGINT},
    {"DecodeAFifoCaptureThatNeverComes",
     [](const ScratchDir&, const std::string& fifo) {
         return Joined({"decode", fifo, "--format", "vcd"}, kSampleLines);
     },
     "capture.vcd", SIGINT},
    {"TerminateACaptureFifoThatNeverComes",
     [](const ScratchDir&, const std::string& fifo) {
         return Joined({"decode", fifo, "--format", "vcd"}, kSampleLines);
     },
     "capture.vcd", SIGTERM},
    {"TerminateALiveRunWaitingForItsOutputFifo",
     [](const ScratchDir& dir, const std::string& fifo) {
         return Joined({"decode", "--follow", dir.File("first.vcd"), "-o", fifo}, kWorkedFlags);
     },
     "out.fifo", SIGTERM},
    {"TerminateADecodeWaitingForItsOutputFifo",
     [](const ScratchDir&, const std::string& fifo) {
         return Joined({"decode", kSample, "-o", fifo}, kSampleLines);
     },
     "out.fifo", SIGTERM, 128 + SIGTERM},
};

class FifoWaitSignal : public ::testing::TestWithParam<FifoWait> {};

TEST_P(FifoWaitSignal, EndsTheWaitWithNothingWritten) {
    const ScratchDir dir;
    WriteFile(dir.File("first.vcd"), FirstPeriod());
    const std::string fifo = dir.File(GetParam().fifo_name);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::set<std::string> before = dir.Entries();
    ChildProcess child(kQuobeProgram, GetParam().args(dir, fifo));
    ASSERT_TRUE(child.WaitUntilCatching(GetParam().signal));
    // Time to come to the FIFO and wait there (the sample decodes in a few milliseconds).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    child.Signal(GetParam().signal);
    const RunResult result = child.Finish();
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.err, GetParam().status == 130 ? "quobe-spi: interrupted\n" : "");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(dir.Entries(), before);
}

INSTANTIATE_TEST_SUITE_P(Fifos, FifoWaitSignal, ::testing::ValuesIn(kFifoWaits),
                         test_support::CaseName());

TEST(AppFollow, ReadsAFileWrittenInTwoHalvesUntilCtrlC) {
    ScratchDir dir;
    const std::string whole = ReadFile(kFixtures + "/worked-example.vcd");
    const std::string first = FirstPeriod();
    const std::string growing = dir.File("growing.vcd");
    WriteFile(growing, first);
    const std::string target = dir.File("out.txt");
    ChildProcess child(kQuobeProgram, Args({"decode", "--follow", growing, "-o", target}));
    ASSERT_TRUE(child.WaitUntilThreadNamed(kReaderThread));
    // The reader has reached the end of the first half by now or will; either way it
    // waits there for the rest instead of finishing.
    std::ofstream(growing, std::ios::app) << whole.substr(first.size());
    child.Signal(SIGINT);
    const RunResult result = child.Finish();
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string expected = DecodedAsFile(dir, whole);
    EXPECT_NE(expected, DecodedAsFile(dir, first));
    EXPECT_EQ(ReadFile(target), expected);
}

TEST(AppFollow, ASigrokSessionCannotBeFollowed) {
    const RunResult result =
        RunQuobe({"decode", "--follow", kSample, "--clock", "CLK", "--mosi", "MOSI"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("cannot be followed"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace apptest
