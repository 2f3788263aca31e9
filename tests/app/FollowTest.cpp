// decode --follow on a file that changes under it: truncated, replaced (renamed over) or
// deleted. The decode ends with what was read from the file that was followed, the output
// is finished and put in place, one error line names what happened, exit 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <set>

#include "AppTestSupport.h"
#include "tests/support/CaseName.h"

namespace apptest {
namespace {

const std::vector<std::string> kWorkedFlags = {"--clock",  "SCK", "--mosi", "MOSI",
                                               "--enable", "CS",  "--bits", "2"};

// The worked example up to its second ENABLE period: the header and the first period.
std::string FirstPeriod() {
    const std::string capture = ReadFile(kFixtures + "/worked-example.vcd");
    return capture.substr(0, capture.find("#300"));
}

struct FileChange {
    const char* name;
    std::function<void(const ScratchDir& dir, const std::string& path)> make;
    const char* told;
};

const FileChange kFileChanges[] = {
    {"Truncated",
     [](const ScratchDir&, const std::string& path) {
         // A new capture begins in the same file; what was read stays the old one's.
         WriteFile(path, "$timescale 10 ns $end\n");
     },
     "the file was truncated while it was followed"},
    {"Replaced",
     [](const ScratchDir& dir, const std::string& path) {
         WriteFile(dir.File("next.vcd"), ReadFile(kFixtures + "/worked-example.vcd"));
         ASSERT_EQ(std::rename(dir.File("next.vcd").c_str(), path.c_str()), 0);
     },
     "the file was replaced while it was followed"},
    {"Deleted",
     [](const ScratchDir&, const std::string& path) { ASSERT_EQ(::unlink(path.c_str()), 0); },
     "the file was deleted while it was followed and has not grown for 1 s"},
};

class FollowedFileChanges : public ::testing::TestWithParam<FileChange> {};

TEST_P(FollowedFileChanges, FinishTheOutputOfWhatWasReadAndFail) {
    const ScratchDir dir;
    const std::string whole_path = dir.File("first.vcd");
    WriteFile(whole_path, FirstPeriod());
    const RunResult expected = RunQuobe(Joined({"decode", whole_path}, kWorkedFlags));
    ASSERT_EQ(expected.status, 0) << expected.err;
    ASSERT_NE(expected.out, "");

    const std::string followed = dir.File("followed.vcd");
    WriteFile(followed, FirstPeriod());
    const std::string target = dir.File("out.csv");
    WriteFile(target, "an older export\n");
    ChildProcess child(kQuobeProgram,
                       Joined({"decode", "--follow", followed, "-o", target}, kWorkedFlags));
    ASSERT_TRUE(child.WaitUntilReadToTheEnd(followed));
    GetParam().make(dir, followed);
    const RunResult result = child.Finish();
    EXPECT_EQ(result.status, 1);
    const std::string told = "quobe-spi: error: " + followed + ": " + GetParam().told;
    EXPECT_EQ(result.err.rfind(told, 0), 0u) << result.err;
    EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
    EXPECT_EQ(ReadFile(target), expected.out);
    std::set<std::string> left = dir.Entries();
    left.erase("followed.vcd");
    EXPECT_EQ(left, (std::set<std::string>{"first.vcd", "out.csv"}));
}

INSTANTIATE_TEST_SUITE_P(Changes, FollowedFileChanges, ::testing::ValuesIn(kFileChanges),
                         test_support::CaseName());

}  // namespace
}  // namespace apptest
