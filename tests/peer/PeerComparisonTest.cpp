// Every shared real capture decoded by the built quobe-spi, as a user runs it, and its
// words compared with another SPI decoder's reading of the same file. Where the words
// differ, expected_differences.tsv gives this decoder's exact words and the rule behind
// them; every other capture must match the peer word for word.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "ComparisonTables.h"
#include "DecodedWords.h"
#include "tests/support/ChildProcess.h"

namespace peer_test {
namespace {

const std::string kDumps = QUOBE_SHARED_DIR "/captures/sigrok-dumps/";
const std::string kPeerTable = kDumps + "peer-decode.tsv";
const std::string kDifferenceTable = QUOBE_SOURCE_DIR "/tests/peer/expected_differences.tsv";

struct Tables {
    std::vector<PeerReading> readings;
    std::vector<ExpectedDifference> differences;
    std::vector<std::string> bad_lines;
};

const Tables& LoadedTables() {
    static const Tables tables = [] {
        Tables t;
        t.readings = ReadPeerReadings(kPeerTable, t.bad_lines);
        t.differences = ReadExpectedDifferences(kDifferenceTable, t.bad_lines);
        return t;
    }();
    return tables;
}

const ExpectedDifference* DifferenceFor(const std::string& capture) {
    const auto& differences = LoadedTables().differences;
    const auto found =
        std::find_if(differences.begin(), differences.end(),
                     [&](const ExpectedDifference& d) { return d.capture == capture; });
    return found == differences.end() ? nullptr : &*found;
}

std::string CaseName(const ::testing::TestParamInfo<PeerReading>& info) {
    std::string name = info.param.capture;
    if (name.ends_with(".sr")) name.resize(name.size() - 3);
    for (char& c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
    }
    return name;
}

}  // namespace

void PrintTo(const PeerReading& reading, std::ostream* os) {
    *os << reading.capture;
}

namespace {

class PeerComparison : public ::testing::TestWithParam<PeerReading> {};

TEST_P(PeerComparison, WordsMatchThePeerOrTheStatedDifference) {
    const PeerReading& peer = GetParam();
    std::vector<std::string> args{"decode", kDumps + peer.capture};
    args.insert(args.end(), peer.flags.begin(), peer.flags.end());
    args.push_back("--json");

    const test_support::RunResult run = test_support::RunQuobe(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const DecodedWords ours = ReadDecodedWords(run.out);
    EXPECT_TRUE(ours.malformed_lines.empty()) << ours.malformed_lines.front();
    // Every ENABLE-active period after the first starts with the clock at its idle level
    // in these captures, so none of them gives an error frame.
    EXPECT_EQ(ours.error_frames, 0U);

    if (const ExpectedDifference* d = DifferenceFor(peer.capture)) {
        EXPECT_EQ(ours.mosi, d->mosi) << d->reason;
        EXPECT_EQ(ours.miso, d->miso) << d->reason;
        EXPECT_TRUE(d->mosi != peer.mosi || d->miso != peer.miso)
            << "listed as a difference, but the expected words are the peer's own";
    } else {
        EXPECT_EQ(ours.mosi, peer.mosi) << "no difference is listed for this capture";
        EXPECT_EQ(ours.miso, peer.miso) << "no difference is listed for this capture";
    }
}

INSTANTIATE_TEST_SUITE_P(SharedCaptures, PeerComparison,
                         ::testing::ValuesIn(LoadedTables().readings), CaseName);

TEST(PeerTables, AreReadCompletelyAndEveryDifferenceNamesOneListedCapture) {
    const Tables& tables = LoadedTables();
    EXPECT_TRUE(tables.bad_lines.empty()) << tables.bad_lines.front();
    ASSERT_FALSE(tables.readings.empty()) << kPeerTable;
    for (const ExpectedDifference& d : tables.differences) {
        const auto listed =
            std::count_if(tables.readings.begin(), tables.readings.end(),
                          [&](const PeerReading& r) { return r.capture == d.capture; });
        EXPECT_EQ(listed, 1) << d.capture;
        const auto entries =
            std::count_if(tables.differences.begin(), tables.differences.end(),
                          [&](const ExpectedDifference& o) { return o.capture == d.capture; });
        EXPECT_EQ(entries, 1) << d.capture;
    }
}

}  // namespace
}  // namespace peer_test
