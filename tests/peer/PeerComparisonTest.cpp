// Every shared real capture decoded by the built quobe-spi, as a user runs it, and its
// words compared with another SPI decoder's reading of the same file. Where the words
// differ, expected_differences.tsv gives this decoder's exact words and the rule behind
// them; every other capture must match the peer word for word. expected_warnings.tsv
// gives the warnings each capture must give, and none for the others. Decoded with
// --enable-at-start, the captures that begin inside a chip-select period decode it too:
// expected_at_start.tsv lists those whose reading still differs (an error frame where the
// clock is away from its idle level at the first sample), every other one gives the
// peer's words and no warning.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "ComparisonTables.h"
#include "DecodedWords.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Files.h"

namespace peer_test {
namespace {

const std::string kDumps = QUOBE_SHARED_DIR "/captures/sigrok-dumps/";
const std::string kPeerTable = kDumps + "peer-decode.tsv";
const std::string kDifferenceTable = QUOBE_SOURCE_DIR "/tests/peer/expected_differences.tsv";
const std::string kWarningTable = QUOBE_SOURCE_DIR "/tests/peer/expected_warnings.tsv";
const std::string kAtStartTable = QUOBE_SOURCE_DIR "/tests/peer/expected_at_start.tsv";

struct Tables {
    std::vector<PeerReading> readings;
    std::vector<ExpectedDifference> differences;
    std::vector<ExpectedWarnings> warnings;
    std::vector<ExpectedAtStart> at_start;
    std::vector<std::string> bad_lines;
};

const Tables& LoadedTables() {
    static const Tables tables = [] {
        Tables t;
        t.readings = ReadPeerReadings(kPeerTable, t.bad_lines);
        t.differences = ReadExpectedDifferences(kDifferenceTable, t.bad_lines);
        t.warnings = ReadExpectedWarnings(kWarningTable, t.bad_lines);
        t.at_start = ReadExpectedAtStart(kAtStartTable, t.bad_lines);
        return t;
    }();
    return tables;
}

// The entry of a table for `capture`, or null.
template <class Entry>
const Entry* EntryFor(const std::vector<Entry>& table, const std::string& capture) {
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const Entry& e) { return e.capture == capture; });
    return found == table.end() ? nullptr : &*found;
}

std::vector<std::string> DecodeArgs(const PeerReading& peer) {
    std::vector<std::string> args{"decode", kDumps + peer.capture};
    args.insert(args.end(), peer.flags.begin(), peer.flags.end());
    args.push_back("--json");
    return args;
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
    const test_support::RunResult run = test_support::RunQuobe(DecodeArgs(peer));
    ASSERT_EQ(run.status, 0) << run.err;
    const DecodedWords ours = ReadDecodedWords(run.out);
    EXPECT_TRUE(ours.malformed_lines.empty()) << ours.malformed_lines.front();
    // Every ENABLE-active period after the first starts with the clock at its idle level
    // in these captures, so none of them gives an error frame.
    EXPECT_EQ(ours.error_frames, 0U);

    if (const ExpectedDifference* d = EntryFor(LoadedTables().differences, peer.capture)) {
        EXPECT_EQ(ours.mosi, d->mosi) << d->reason;
        EXPECT_EQ(ours.miso, d->miso) << d->reason;
        EXPECT_TRUE(d->mosi != peer.mosi || d->miso != peer.miso)
            << "listed as a difference, but the expected words are the peer's own";
    } else {
        EXPECT_EQ(ours.mosi, peer.mosi) << "no difference is listed for this capture";
        EXPECT_EQ(ours.miso, peer.miso) << "no difference is listed for this capture";
    }
}

// Where fewer words come out than the peer finds because the capture begins inside an
// ENABLE period, a warning says so; where nothing was lost, none.
TEST_P(PeerComparison, WarningsAreTheListedOnes) {
    const PeerReading& peer = GetParam();
    const ExpectedWarnings* expected = EntryFor(LoadedTables().warnings, peer.capture);
    ASSERT_NE(expected, nullptr) << "not listed in " << kWarningTable;
    const test_support::RunResult run = test_support::RunQuobe(DecodeArgs(peer));
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines;
    for (const std::string& line : expected->lines) {
        lines.push_back("quobe-spi: warning: " + kDumps + peer.capture + ": " + line);
    }
    EXPECT_EQ(test_support::Lines(run.err), lines);

    std::vector<std::string> quiet = DecodeArgs(peer);
    quiet.push_back("--quiet");
    const test_support::RunResult silenced = test_support::RunQuobe(quiet);
    EXPECT_EQ(silenced.err, "");
    EXPECT_EQ(silenced.out, run.out);
}

// The period under way at the first sample decoded from there: the peer's words where the
// clock is idle there, an error frame over the period where it is not.
TEST_P(PeerComparison, WithTheStartPeriodDecodedWordsAreThePeersOrTheStatedOnes) {
    const PeerReading& peer = GetParam();
    std::vector<std::string> args = DecodeArgs(peer);
    args.push_back("--enable-at-start");
    const test_support::RunResult run = test_support::RunQuobe(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const DecodedWords ours = ReadDecodedWords(run.out);
    EXPECT_TRUE(ours.malformed_lines.empty()) << ours.malformed_lines.front();
    if (const ExpectedAtStart* e = EntryFor(LoadedTables().at_start, peer.capture)) {
        EXPECT_EQ(ours.mosi, e->mosi) << e->reason;
        EXPECT_EQ(ours.miso, e->miso) << e->reason;
        EXPECT_EQ(ours.error_frames, e->error_frames) << e->reason;
        std::vector<std::string> lines;
        for (const std::string& line : e->warnings) {
            lines.push_back("quobe-spi: warning: " + kDumps + peer.capture + ": " + line);
        }
        EXPECT_EQ(test_support::Lines(run.err), lines);
        EXPECT_TRUE(e->mosi != peer.mosi || e->miso != peer.miso || e->error_frames > 0 ||
                    !e->warnings.empty())
            << "listed in " << kAtStartTable << ", but its reading is the peer's own";
    } else {
        EXPECT_EQ(ours.mosi, peer.mosi)
            << "nothing is listed for this capture in " << kAtStartTable;
        EXPECT_EQ(ours.miso, peer.miso);
        EXPECT_EQ(ours.error_frames, 0U);
        EXPECT_EQ(run.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(SharedCaptures, PeerComparison,
                         ::testing::ValuesIn(LoadedTables().readings), CaseName);

TEST(PeerTables, AreReadCompletelyAndNameEachListedCaptureOnce) {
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
    for (const PeerReading& r : tables.readings) {
        const auto entries =
            std::count_if(tables.warnings.begin(), tables.warnings.end(),
                          [&](const ExpectedWarnings& w) { return w.capture == r.capture; });
        EXPECT_EQ(entries, 1) << r.capture << " in " << kWarningTable;
    }
    EXPECT_EQ(tables.warnings.size(), tables.readings.size());
    for (const ExpectedAtStart& e : tables.at_start) {
        const auto listed =
            std::count_if(tables.readings.begin(), tables.readings.end(),
                          [&](const PeerReading& r) { return r.capture == e.capture; });
        EXPECT_EQ(listed, 1) << e.capture << " in " << kAtStartTable;
    }
}

}  // namespace
}  // namespace peer_test
