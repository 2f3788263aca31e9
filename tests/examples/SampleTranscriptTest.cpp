// The register transcript of the committed sample, compared byte for byte with
// golden/reader-session.txt, and quobe-spi's frame list of it (--frames: index, time and
// table text, the error frame named) with golden/reader-session-frames.txt. With
// QUOBE_UPDATE_GOLDEN set (to anything but 0) the golden files are written from the current
// output instead, for review in the diff.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SampleSupport.h"

namespace examples_test {
namespace {

TEST(ExamplesTranscript, MatchesTheGoldenFile) {
    DecodedSample sample(ReadSample(kSample));
    ASSERT_TRUE(sample.ReachedEnd()) << sample.WorkerError();
    ScratchDir dir;
    const std::string path = dir.File("reader-session.txt");
    sample.Results().WriteExportFile(path.c_str(), Hexadecimal, 0);
    ExpectMatchesGolden(ReadFile(path), kSampleTranscript);
}

TEST(ExamplesFrames, MatchTheGoldenFile) {
    std::vector<std::string> args{"decode", kSample, "--frames"};
    args.insert(args.end(), test_support::kSampleFlags.begin(), test_support::kSampleFlags.end());
    const test_support::RunResult run = test_support::RunQuobe(args);
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectMatchesGolden(run.out,
                        QUOBE_SOURCE_DIR "/tests/examples/golden/reader-session-frames.txt");
}

}  // namespace
}  // namespace examples_test
