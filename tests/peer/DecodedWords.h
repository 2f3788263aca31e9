// The words of `quobe-spi decode --json` output, written as the peer's table writes them:
// upper-case hexadecimal, at least two digits ("0A", "FF03", "500").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace peer_test {

struct DecodedWords {
    std::vector<std::string> mosi;  // one per data frame; empty when MOSI is not in use
    std::vector<std::string> miso;
    std::size_t error_frames = 0;  // frames with flags bit 0 set (clock away from idle)
    std::vector<std::string> malformed_lines;
};

std::string HexWord(std::uint64_t value);

// Reads one JSON object per line, as `--json` prints them.
DecodedWords ReadDecodedWords(const std::string& json_lines);

}  // namespace peer_test
