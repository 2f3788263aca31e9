// The committed sample and its generator never drift apart: the generator writes the same
// file again, byte for byte. When the bytes differ, the second test tells whether the
// capture itself changed or only its packing (a different compression library, say).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SampleSupport.h"
#include "host/model/EdgeStore.h"

namespace examples_test {
namespace {

// Runs the sample generator as a separate program and compares its output with the committed
// capture, first as raw bytes and then as the line model read from each file. The fixture writes a
// new file into a scratch directory before each of its tests, and Transitions copies a line's
// edges into a vector so that two lines can be compared whole.
std::vector<U64> Transitions(const host::Capture& capture, U32 line) {
    std::vector<U64> out;
    const host::EdgeStore& edges = capture.Edges(line);
    for (U64 i = 0; i < edges.Published(); ++i) out.push_back(edges.At(i));
    return out;
}

constexpr const char* kRegenerate =
    "the generator and examples/reader-session.sr differ; if the change is meant, run "
    "build/default/bin/quobe-make-sample examples/reader-session.sr and update "
    "examples/README.md";

class ExamplesRegeneration : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here makes googletest skip the test body, so no test reads a file that
        // the generator failed to write.
        const test_support::RunResult run = RunProgram(kGenerator, {regenerated});
        ASSERT_EQ(run.status, 0) << kGenerator << ": " << run.err;
    }

    // Must stay declared before regenerated, whose initializer calls dir.File(); members are
    // initialized in declaration order.
    ScratchDir dir;
    std::string regenerated = dir.File("reader-session.sr");
};

TEST_F(ExamplesRegeneration, GeneratorWritesTheCommittedFileByteForByte) {
    const std::string committed = ReadFile(kSample);
    const std::string fresh = ReadFile(regenerated);
    EXPECT_EQ(fresh.size(), committed.size()) << kRegenerate;
    // Compared inside EXPECT_TRUE so that a mismatch does not print two binary files, as EXPECT_EQ
    // would.
    EXPECT_TRUE(fresh == committed) << kRegenerate;
}

TEST_F(ExamplesRegeneration, GeneratorWritesTheSameLines) {
    const auto committed = ReadSample(kSample);
    const auto fresh = ReadSample(regenerated);
    EXPECT_EQ(fresh->SampleRate(), committed->SampleRate()) << kRegenerate;
    EXPECT_EQ(fresh->SampleCount(), committed->SampleCount()) << kRegenerate;
    EXPECT_EQ(fresh->TriggerSample(), committed->TriggerSample()) << kRegenerate;
    // Fatal, because the loop below uses the committed file's line numbers to index both captures.
    ASSERT_EQ(fresh->LineCount(), committed->LineCount()) << kRegenerate;
    for (U32 line = 0; line < committed->LineCount(); ++line) {
        SCOPED_TRACE(committed->LineName(line));
        EXPECT_EQ(fresh->LineName(line), committed->LineName(line)) << kRegenerate;
        EXPECT_EQ(fresh->InitialLevel(line), committed->InitialLevel(line)) << kRegenerate;
        // Together with the initial level, the transition list fixes the line's level at every
        // sample.
        EXPECT_EQ(Transitions(*fresh, line), Transitions(*committed, line)) << kRegenerate;
    }
}

// Needs no fixture, since no output is expected. The directory in the path must not exist on the
// test machine.
TEST(ExamplesGenerator, ReportsAnOutputPathThatCannotBeWritten) {
    const test_support::RunResult run =
        RunProgram(kGenerator, {"/nonexistent-directory/sample.sr"});
    EXPECT_EQ(run.status, 1) << run.err;
}

}  // namespace
}  // namespace examples_test
