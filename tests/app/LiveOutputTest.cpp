// decode of a capture that arrives through a pipe in pieces, with pauses between them: every
// output form shows what the pieces so far hold while the capture is still open, and ends
// with exactly what the same decode of the finished file writes. A target file given with -o
// appears only once complete.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "OutputFormCases.h"
#include "tests/support/CaseName.h"

namespace apptest {
namespace {

using namespace std::chrono_literals;

// Long enough for a loaded machine; the output is due within about 100 ms.
constexpr auto kPatience = 10s;

class LiveOutput : public ::testing::TestWithParam<OutputFormCase> {
  protected:
    void SetUp() override {
        const RunResult made = RunQuobe({"simulate", "-o", mCapture, "--samples", "60000"});
        ASSERT_EQ(made.status, 0) << made.err;
        mText = ReadFile(mCapture);
    }
    std::vector<std::string> DecodeArgs(const std::string& capture) const {
        std::vector<std::string> args{"decode", capture, "--clock", "2", "--enable", "3"};
        if (capture == "-") args.insert(args.end(), {"--format", "vcd"});
        args.insert(args.end(), GetParam().flags.begin(), GetParam().flags.end());
        return args;
    }
    // The capture in four pieces, each cut before a time mark.
    std::vector<std::string> Pieces() const {
        std::vector<std::string> pieces;
        std::size_t from = 0;
        for (std::size_t quarter = 1; quarter < 4; ++quarter) {
            const std::size_t cut = mText.find("\n#", mText.size() * quarter / 4) + 1;
            pieces.push_back(mText.substr(from, cut - from));
            from = cut;
        }
        pieces.push_back(mText.substr(from));
        return pieces;
    }

    ScratchDir mDir;
    std::string mCapture = mDir.File("bus.vcd");
    std::string mText;
};

TEST_P(LiveOutput, EachPauseShowsWhatCameSoFarAndTheWholeIsTheFinishedFilesOutput) {
    const RunResult finished = RunQuobe(DecodeArgs(mCapture));
    ASSERT_EQ(finished.status, 0) << finished.err;
    ASSERT_FALSE(finished.out.empty());

    ChildProcess child(kQuobeProgram, DecodeArgs("-"));
    const std::vector<std::string> pieces = Pieces();
    std::string shown;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        child.Write(pieces[i]);
        const std::string more = child.ReadOutput(1, kPatience);
        EXPECT_FALSE(more.empty()) << "nothing written in the pause after piece " << i;
        shown += more;
        ASSERT_EQ(finished.out.substr(0, shown.size()), shown) << "after piece " << i;
    }
    child.Write(pieces.back());
    const RunResult live = child.Finish();
    ASSERT_EQ(live.status, 0) << live.err;
    EXPECT_EQ(live.out, finished.out);
}

TEST_P(LiveOutput, ATargetFileAppearsOnlyWhenTheCaptureHasEnded) {
    const std::string expected_file = mDir.File("finished.out");
    std::vector<std::string> args = DecodeArgs(mCapture);
    args.insert(args.end(), {"-o", expected_file});
    ASSERT_EQ(RunQuobe(args).status, 0);

    const std::string target = mDir.File("live.out");
    args = DecodeArgs("-");
    args.insert(args.end(), {"-o", target});
    ChildProcess child(kQuobeProgram, args);
    const std::vector<std::string> pieces = Pieces();
    child.Write(pieces[0]);
    child.Write(pieces[1]);
    child.ReadOutput(1, 300ms);  // a pause in which the decode goes on
    EXPECT_FALSE(Exists(target));
    child.Write(pieces[2]);
    child.Write(pieces[3]);
    const RunResult live = child.Finish();
    ASSERT_EQ(live.status, 0) << live.err;
    EXPECT_EQ(live.out, "");
    EXPECT_EQ(ReadFile(target), ReadFile(expected_file));
}

INSTANTIATE_TEST_SUITE_P(Forms, LiveOutput, ::testing::ValuesIn(kOutputForms),
                         test_support::CaseName());

}  // namespace
}  // namespace apptest
