// The register transcript of the committed sample, compared byte for byte with
// golden/reader-session.txt. With QUOBE_UPDATE_GOLDEN set (to anything but 0) the golden
// file is written from the current output instead, for review in the diff.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace examples_test
