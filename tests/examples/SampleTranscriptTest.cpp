// The register transcript of the committed sample, compared byte for byte with
// golden/reader-session.txt. With QUOBE_UPDATE_GOLDEN set (to anything but 0) the golden
// file is written from the current output instead, for review in the diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "SampleSupport.h"

namespace examples_test {
namespace {

std::string GoldenPath() {
    return std::string(QUOBE_SOURCE_DIR) + "/tests/examples/golden/reader-session.txt";
}

bool UpdatingGolden() {
    const char* value = std::getenv("QUOBE_UPDATE_GOLDEN");
    return value != nullptr && std::string(value) != "" && std::string(value) != "0";
}

// The first line where two transcripts differ, both versions shown.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    size_t line_start = 0;
    size_t line = 0;
    for (size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
        if (expected[i] != actual[i]) break;
        if (expected[i] == '\n') {
            line_start = i + 1;
            ++line;
        }
    }
    auto line_at = [line_start](const std::string& text) {
        const size_t end = text.find('\n', line_start);
        return text.substr(line_start,
                           end == std::string::npos ? std::string::npos : end - line_start);
    };
    return "line " + std::to_string(line) + " differs:\n  golden: [" + line_at(expected) +
           "]\n  actual: [" + line_at(actual) + "]";
}

TEST(ExamplesTranscript, MatchesTheGoldenFile) {
    DecodedSample sample(ReadSample(CommittedSamplePath()));
    ASSERT_TRUE(sample.reached_end) << sample.worker_error;
    ScratchDir dir;
    const std::string path = dir.File("reader-session.txt");
    sample.Results().WriteExportFile(path.c_str(), Hexadecimal, 0);
    const std::string actual = ReadFile(path);

    if (UpdatingGolden()) {
        std::ofstream(GoldenPath(), std::ios::binary) << actual;
        GTEST_SKIP() << "wrote " << GoldenPath() << "; review it in the diff";
    }
    ASSERT_TRUE(std::filesystem::exists(GoldenPath()))
        << GoldenPath()
        << " is missing; run with QUOBE_UPDATE_GOLDEN=1 to write it, then review it";
    const std::string expected = ReadFile(GoldenPath());
    EXPECT_TRUE(actual == expected) << FirstDifference(expected, actual);
}

}  // namespace
}  // namespace examples_test
