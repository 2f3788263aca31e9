// Ctrl-C while decoding a capture that is still arriving on a pipe: the worker and the
// reader stop, nothing is written, and the program says so with status 130.
#include <gtest/gtest.h>

#include <csignal>
#include <set>

#include "AppTestSupport.h"
#include "Expectations.h"

namespace apptest {
namespace {

TEST(AppInterrupt, StopsDecodingAStreamedCaptureAndLeavesTheTargetAlone) {
    ScratchDir dir;
    const std::string target = dir.File("out.txt");
    WriteFile(target, "a good export\n");
    ChildProcess child(kQuobeProgram, {"decode", "-", "--format", "vcd", "--clock", "SCK", "--mosi",
                                       "MOSI", "--enable", "CS", "--bits", "2", "-o", target});
    // The header and the first period; the writer keeps the pipe open, so the decoder
    // waits for more.
    const std::string capture = ReadFile(kFixtures + "/worked-example.vcd");
    child.Write(capture.substr(0, capture.find("#300")));
    ASSERT_TRUE(child.WaitUntilCatching(SIGINT));
    child.Signal(SIGINT);
    const RunResult result = child.Finish(false);
    EXPECT_EQ(result.status, 130);
    EXPECT_EQ(result.err, "quobe-spi: interrupted\n");
    EXPECT_EQ(ReadFile(target), "a good export\n");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"out.txt"});
}

}  // namespace
}  // namespace apptest
