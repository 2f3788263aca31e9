// Output that cannot be written: one error line naming the file, status 1, and an existing
// file left as it was (the host writes through a temporary file beside the target).
#include <gtest/gtest.h>

#include <set>

#include "AppTestSupport.h"
#include "Expectations.h"

namespace apptest {
namespace {

// Sends the output of decode, simulate and view to places that cannot take it and checks the error
// through FailsWith. DecodeArgs builds a decode of the sample, and the suite's parameter adds the
// flag that picks the output form, so each TEST_P runs once per form and appends its own target.
// Tests that need a directory make their own ScratchDir and look at what is left in it afterwards.
std::vector<std::string> DecodeArgs(const std::vector<std::string>& extra) {
    std::vector<std::string> args{"decode", kSample};
    args.insert(args.end(), kSampleFlags.begin(), kSampleFlags.end());
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

class AppOutputForm : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(AppOutputForm, ToAFullDeviceFailsWithTheReason) {
    std::vector<std::string> extra = GetParam();
    // On Linux every write to /dev/full fails with ENOSPC, which gives the "No space left on
    // device" text.
    extra.insert(extra.end(), {"-o", "/dev/full"});
    EXPECT_TRUE(FailsWith(RunQuobe(DecodeArgs(extra)), 1, "/dev/full: No space left on device"));
}

TEST_P(AppOutputForm, StandardOutputOnAFullDeviceFailsWithTheReason) {
    RunOptions options;
    // No -o here: the program's own standard output is the device, so the message names the stream
    // and not a path.
    options.stdout_path = "/dev/full";
    EXPECT_TRUE(FailsWith(RunQuobe(DecodeArgs(GetParam()), options), 1,
                          "standard output: No space left on device"));
}

TEST_P(AppOutputForm, IntoAMissingDirectoryLeavesNoFile) {
    ScratchDir dir;
    const std::string target = dir.File("missing/out.txt");
    std::vector<std::string> extra = GetParam();
    extra.insert(extra.end(), {"-o", target});
    // The message names both the target and the directory that is missing, and the check below
    // shows that the directory was not created on the way.
    EXPECT_TRUE(FailsWith(RunQuobe(DecodeArgs(extra)), 1,
                          target + ": cannot write in directory " + dir.File("missing") +
                              ": No such file or directory"));
    EXPECT_TRUE(dir.Entries().empty());
}

TEST_P(AppOutputForm, FailingHalfwayLeavesTheExistingFileAsItWas) {
    ScratchDir dir;
    const std::string target = dir.File("out.txt");
    WriteFile(target, "a good export\n");
    std::vector<std::string> extra = GetParam();
    extra.insert(extra.end(), {"-o", target});
    RunOptions options;
    // Unlike /dev/full, a size limit lets the first bytes through and then fails with EFBIG, "File
    // too large". A form that fitted in 200 bytes would succeed and fail this test.
    options.file_size_limit = 200;  // each form of this sample is well over 200 bytes
    EXPECT_TRUE(FailsWith(RunQuobe(DecodeArgs(extra), options), 1, target + ": File too large"));
    EXPECT_EQ(ReadFile(target), "a good export\n");
    // The unfinished output must be gone too, not just kept out of the target.
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"out.txt"});
}

TEST_P(AppOutputForm, ADirectoryAsTargetIsRefused) {
    ScratchDir dir;
    std::vector<std::string> extra = GetParam();
    extra.insert(extra.end(), {"-o", dir.Path()});
    EXPECT_TRUE(FailsWith(RunQuobe(DecodeArgs(extra)), 1, dir.Path() + ": is a directory"));
}

INSTANTIATE_TEST_SUITE_P(Forms, AppOutputForm,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"--frames"},
                                           std::vector<std::string>{"--json"}),
                         [](const auto& test) {
                             // Test names may not hold hyphens, so "--json" loses its first two
                             // characters and becomes "json". The empty list has no flag to take a
                             // name from and is called "Export".
                             return test.param.empty() ? std::string("Export")
                                                       : std::string(test.param[0].substr(2));
                         });

// The other commands' files fail alike on a full device.
TEST(AppOutputFailure, PagesAndSimulationsOnAFullDeviceFailWithTheReason) {
    const std::vector<std::vector<std::string>> cases = {
        {"simulate", "-o", "/dev/full", "--format", "vcd"},
        {"simulate", "-o", "/dev/full", "--format", "sr"},
        {"view", kSample, "--clock", "CLK", "--mosi", "MOSI", "-o", "/dev/full"},
    };
    for (const std::vector<std::string>& args : cases) {
        // FailsWith takes one fragment, so each command runs twice: once to find the device named,
        // once for the reason. Neither check fixes the text between the two.
        EXPECT_TRUE(FailsWith(RunQuobe(args), 1, "/dev/full: ")) << args.front();
        EXPECT_TRUE(FailsWith(RunQuobe(args), 1, "No space left on device")) << args.front();
    }
}

// Past the file size limit (ulimit -f) a write fails as any write does: SIGXFSZ, which would
// end the program with its temporary file left, is ignored.
TEST(AppOutputFailure, PastTheFileSizeLimitEveryOutputFailsAndLeavesTheOldFile) {
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"out.txt", DecodeArgs({})},
        {"out.json", DecodeArgs({"--json"})},
        {"page.html", {"view", kSample, "--clock", "CLK", "--mosi", "MOSI"}},
        {"traffic.vcd", {"simulate"}},
        {"traffic.sr", {"simulate"}},
    };
    for (const auto& [name, args] : cases) {
        SCOPED_TRACE(name);
        ScratchDir dir;
        const std::string target = dir.File(name);
        WriteFile(target, "a good file\n");
        RunOptions options;
        options.file_size_limit = 200;  // each output is well over 200 bytes
        const RunResult run = RunQuobe(Joined(args, {"-o", target}), options);
        EXPECT_TRUE(FailsWith(run, 1, target + ": ")) << run.err;
        EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
        EXPECT_EQ(ReadFile(target), "a good file\n");
        EXPECT_EQ(dir.Entries(), std::set<std::string>{name});
    }
}

// With few files allowed open, view fails naming its page, not the temporary file that it
// makes the transcript in.
TEST(AppOutputFailure, ViewWithoutTheFilesItNeedsNamesItsPage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer needs files of its own open";
#endif
    ScratchDir dir;
    const std::string target = dir.File("page.html");
    RunOptions options;
    options.open_files = 4;
    const RunResult run = RunQuobe({"view", kSample, "--clock", "CLK", "--mosi", "MOSI", "--miso",
                                    "MISO", "--enable", "CS", "-o", target},
                                   options);
    EXPECT_TRUE(FailsWith(run, 1, target + ": cannot make the transcript: ")) << run.err;
    EXPECT_NE(run.err.find("Too many open files"), std::string::npos) << run.err;
    EXPECT_TRUE(dir.Entries().empty());
}

}  // namespace
}  // namespace apptest
