// A followed file that is truncated, replaced or deleted while it is read: the capture ends
// with what was read from the file that was followed (never mixed with what came after),
// it finishes normally, and the reason comes out of Join() as an input error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "TestFiles.h"
#include "capture/CaptureReader.h"
#include "tests/support/CaseName.h"

namespace capture_test {
namespace {

// Read to its end, the last timestamp (#12) may still change, so its transition waits.
const std::string kFirst =
    "$timescale 1 us $end\n$var wire 1 ! a $end\n$enddefinitions $end\n#0 0!\n#5 1!\n#9 0!\n"
    "#12 1!\n";

void Append(int fd, const std::string& text) {
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

struct Change {
    const char* name;
    // Changes the followed file at `path`; `dir` holds it.
    std::function<void(const ScratchDir& dir, const std::string& path)> make;
    const char* told;  // in the error
    std::vector<U64> transitions;
    U64 samples;
};

const Change kChanges[] = {
    {"TruncatedAndWrittenAgain",
     [](const ScratchDir&, const std::string& path) {
         // Another capture begins in the same file, shorter than what was read.
         WriteFile(path, "$timescale 1 us $end\n");
     },
     "was truncated",
     {5, 9, 12},
     13},
    {"ReplacedByRenaming",
     [](const ScratchDir& dir, const std::string& path) {
         WriteFile(dir.File("new.vcd"), kFirst + "#100 0!\n#200 1!\n#300\n");
         ASSERT_EQ(std::rename(dir.File("new.vcd").c_str(), path.c_str()), 0);
     },
     "was replaced",
     {5, 9, 12},
     13},
    {"DeletedWhileItsWriterGoesOn",
     [](const ScratchDir&, const std::string& path) {
         // What the writer adds to the file it holds open is still read.
         const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::unlink(path.c_str()), 0);
         Append(fd, "#20 0!\n#30\n");
         ::close(fd);
     },
     "was deleted",
     {5, 9, 12, 20},
     31},
};

class FollowedFileChange : public ::testing::TestWithParam<Change> {};

TEST_P(FollowedFileChange, EndsTheCaptureWithWhatWasReadAndSaysWhy) {
    const ScratchDir dir;
    const std::string path = dir.File("followed.vcd");
    WriteFile(path, kFirst);
    capture::ReadOptions options;
    options.follow = true;
    capture::CaptureStream stream(path, options);
    const auto capture = stream.Capture();
    while (capture->KnownSamples() < 12) {
        capture->WaitForMore(0, capture->Edges(0).Published(), capture->KnownSamples(), nullptr);
    }
    GetParam().make(dir, path);
    try {
        stream.Join();
        ADD_FAILURE() << "the change was not told";
    } catch (const capture::CaptureError& e) {
        EXPECT_EQ(e.Kind(), capture::ErrorKind::Io);
        EXPECT_NE(std::string(e.what()).find(GetParam().told), std::string::npos) << e.what();
    }
    ASSERT_TRUE(capture->Finished());
    EXPECT_EQ(capture->FailureMessage(), "");
    EXPECT_EQ(Transitions(*capture, 0), GetParam().transitions);
    EXPECT_EQ(capture->SampleCount(), GetParam().samples);
}

INSTANTIATE_TEST_SUITE_P(Changes, FollowedFileChange, ::testing::ValuesIn(kChanges),
                         test_support::CaseName());

TEST(FollowedFile, AFileThatOnlyGrowsIsFollowedUntilAskedToEnd) {
    const ScratchDir dir;
    const std::string path = dir.File("followed.vcd");
    WriteFile(path, kFirst);
    capture::ReadOptions options;
    options.follow = true;
    capture::CaptureStream stream(path, options);
    const auto capture = stream.Capture();
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    Append(fd, "#20 0!\n#30 1!\n");
    ::close(fd);
    while (capture->KnownSamples() < 30) {
        capture->WaitForMore(0, capture->Edges(0).Published(), capture->KnownSamples(), nullptr);
    }
    stream.EndAtCurrent();
    EXPECT_NO_THROW(stream.Join());
    EXPECT_EQ(Transitions(*capture, 0), (std::vector<U64>{5, 9, 12, 20, 30}));
}

}  // namespace
}  // namespace capture_test
