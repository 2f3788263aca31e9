// Every input kept in fuzz/corpus/TARGET (the seeds and the inputs that once found a
// fault) run again through its fuzz target, built here as ordinary code: a fault found by
// fuzzing stays fixed in every build, sanitizers or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Fixtures.h"
#include "fuzz/Targets.h"

namespace badinput {
namespace {

namespace fs = std::filesystem;

struct Corpus {
    const char* target;
    int (*run)(const U8*, size_t);
};

void PrintTo(const Corpus& c, std::ostream* os) {
    *os << c.target;
}

class CorpusReplay : public ::testing::TestWithParam<Corpus> {};

TEST_P(CorpusReplay, EveryKeptInputRunsCleanly) {
    const fs::path dir = fs::path(QUOBE_FUZZ_CORPUS) / GetParam().target;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << dir;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string bytes = ReadFile(file);
        // A fault aborts the test program; the trace names the input.
        EXPECT_EQ(GetParam().run(reinterpret_cast<const U8*>(bytes.data()), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay,
                         ::testing::Values(Corpus{"sigrok", fuzz::SigrokReader},
                                           Corpus{"vcd", fuzz::VcdReader},
                                           Corpus{"raw", fuzz::RawReader},
                                           Corpus{"settings", fuzz::SettingsString},
                                           Corpus{"decode", fuzz::DecodeVcd}),
                         [](const auto& param) { return std::string(param.param.target); });

}  // namespace
}  // namespace badinput
