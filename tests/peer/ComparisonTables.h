// The tables of the comparison: the peer's reading of each shared capture
// (peer-decode.tsv), the captures where this decoder's words differ by its rules
// (expected_differences.tsv), the warnings that each capture gives
// (expected_warnings.tsv), and the captures whose reading still differs when the period
// under way at the first sample is decoded (expected_at_start.tsv). All are tab-separated;
// word lists are blank-separated.
#pragma once

#include <string>
#include <vector>

namespace peer_test {

struct PeerReading {
    std::string capture;             // path below captures/sigrok-dumps/
    std::vector<std::string> flags;  // quobe-spi decode flags for its lines and mode
    std::vector<std::string> mosi;
    std::vector<std::string> miso;
};

struct ExpectedDifference {
    std::string capture;
    std::vector<std::string> mosi;  // this decoder's words
    std::vector<std::string> miso;
    std::string reason;
};

// With --enable-at-start.
struct ExpectedAtStart {
    std::string capture;
    std::vector<std::string> mosi;  // this decoder's words
    std::vector<std::string> miso;
    std::size_t error_frames = 0;
    std::string reason;
    std::vector<std::string> warnings;  // after "quobe-spi: warning: CAPTURE: ", in order
};

struct ExpectedWarnings {
    std::string capture;
    std::vector<std::string> lines;  // after "quobe-spi: warning: CAPTURE: ", in order
};

// The readers skip the heading line (peer-decode.tsv) and lines starting with '#'
// (expected_differences.tsv, expected_warnings.tsv), and put every line they cannot read
// into `bad_lines`.
std::vector<PeerReading> ReadPeerReadings(const std::string& path,
                                          std::vector<std::string>& bad_lines);
std::vector<ExpectedDifference> ReadExpectedDifferences(const std::string& path,
                                                        std::vector<std::string>& bad_lines);
std::vector<ExpectedWarnings> ReadExpectedWarnings(const std::string& path,
                                                   std::vector<std::string>& bad_lines);
std::vector<ExpectedAtStart> ReadExpectedAtStart(const std::string& path,
                                                 std::vector<std::string>& bad_lines);

}  // namespace peer_test
