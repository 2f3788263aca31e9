// `quobe-spi view` refuses a capture of more frames than a page holds, and stops its decode
// as soon as the frames pass the bound: a pipe that stays open after more than that many
// frames is refused without waiting for its end, as a closed one is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/CaseName.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Paths.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace test_support;

// Raw samples of one byte: line 0 a clock toggling at every sample, line 1 (MOSI) low; with
// 1-bit words and no ENABLE, a frame every two samples.
std::string ClockedSamples(std::size_t frames) {
    std::string samples;
    samples.reserve(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) samples += std::string("\x00\x01", 2);
    return samples;
}

struct BoundCase {
    std::string name;
    bool input_stays_open;
};

void PrintTo(const BoundCase& c, std::ostream* out) {
    *out << c.name;
}

class ViewFrameBound : public testing::TestWithParam<BoundCase> {};

TEST_P(ViewFrameBound, RefusesOnceTheFramesPassTheBound) {
    ScratchDir scratch;
    const std::string page = scratch.File("page.html");
    ChildProcess view(kQuobeProgram, {"view", "-", "--format", "raw", "--rate", "1000000",
                                      "--unitsize", "1", "--clock", "0", "--mosi", "1", "--bits",
                                      "1", "-o", page});
    // Just over the bound of 4 000 000 frames.
    view.Write(ClockedSamples(4'000'100));
    // Left open, the input never ends: only a decode that stops on its own lets it finish.
    const RunResult run = view.Finish(!GetParam().input_stays_open);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("standard input: more than 4000000 frames, more than a page holds: "
                           "look at them with quobe-spi serve, or give a window with --from and "
                           "--to"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(page));
}

INSTANTIATE_TEST_SUITE_P(Input, ViewFrameBound,
                         testing::Values(BoundCase{"PipeLeftOpen", true},
                                         BoundCase{"PipeClosed", false}),
                         CaseName());

}  // namespace
