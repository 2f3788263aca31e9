// A capture file long enough to be decoded in segments, on several analyzers at once, gives
// in each output form (the export and --frames are decoded so) exactly what the same
// traffic gives when it comes through a pipe, where one analyzer decodes it as it arrives:
// as a sigrok session and as a VCD file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "OutputFormCases.h"
#include "tests/support/CaseName.h"

namespace apptest {
namespace {

class SegmentedOutput : public ::testing::TestWithParam<OutputFormCase> {
  protected:
    // Several million samples: segments of a million and more each, at gaps of ENABLE.
    static void SetUpTestSuite() {
        sDir = new ScratchDir;
        for (const char* name : {"bus.vcd", "bus.sr"}) {
            const RunResult made =
                RunQuobe({"simulate", "-o", sDir->File(name), "--samples", "5000000"});
            ASSERT_EQ(made.status, 0) << made.err;
        }
    }
    static void TearDownTestSuite() {
        delete sDir;
        sDir = nullptr;
    }
    static std::vector<std::string> DecodeArgs(const std::string& capture) {
        std::vector<std::string> args{"decode", capture, "--clock", "2", "--enable", "3"};
        if (capture == "-") args.insert(args.end(), {"--format", "vcd"});
        args.insert(args.end(), GetParam().flags.begin(), GetParam().flags.end());
        return args;
    }

    static ScratchDir* sDir;
};

ScratchDir* SegmentedOutput::sDir = nullptr;

TEST_P(SegmentedOutput, FilesGiveWhatOneAnalyzerGivesThroughAPipe) {
    RunOptions piped;
    piped.input = ReadFile(sDir->File("bus.vcd"));
    const RunResult one = RunQuobe(DecodeArgs("-"), piped);
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_GT(one.out.size(), 10000u);
    for (const char* name : {"bus.vcd", "bus.sr"}) {
        SCOPED_TRACE(name);
        const RunResult file = RunQuobe(DecodeArgs(sDir->File(name)));
        ASSERT_EQ(file.status, 0) << file.err;
        EXPECT_TRUE(file.out == one.out) << "the outputs differ";
    }
}

// --json and --table are decoded by one analyzer today (their writing is the slower part),
// and held to the same bytes should that change.
INSTANTIATE_TEST_SUITE_P(Forms, SegmentedOutput, ::testing::ValuesIn(kOutputForms),
                         test_support::CaseName());

}  // namespace
}  // namespace apptest
