/*
 * Turns JSON lines into lists of hexadecimal words, one list for each data line. A line goes one
 * of three ways: it is kept as malformed, counted as an error frame, or its words are added to the
 * lists.
 */
#include "DecodedWords.h"

#include <cinttypes>
#include <cstdio>
#include <optional>
#include <sstream>

namespace peer_test {

namespace {

// The value of an integer-or-null field in one flat JSON object: `value` is empty for
// null; false when the key is absent or its value is neither.
bool Field(const std::string& line, const std::string& key, std::optional<std::uint64_t>& value) {
    // The quotes and colon belong to the search text, so the key matches only as a whole and with
    // no blank before the colon.
    const std::string tag = "\"" + key + "\":";
    const std::size_t at = line.find(tag);
    if (at == std::string::npos) return false;
    const std::size_t from = at + tag.size();
    if (line.compare(from, 4, "null") == 0) {
        value.reset();
        return true;
    }
    std::uint64_t number = 0;
    std::size_t i = from;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        number = number * 10 + static_cast<std::uint64_t>(line[i] - '0');
    }
    // No digit was read, as with a string or a negative number.
    if (i == from) return false;
    value = number;
    return true;
}

}  // namespace

std::string HexWord(std::uint64_t value) {
    char text[24];
    // Two is the least width, not the greatest: 10 gives 0A and 1280 gives 500. The largest value
    // takes 16 digits, which fit the buffer.
    std::snprintf(text, sizeof text, "%02" PRIX64, value);
    return text;
}

DecodedWords ReadDecodedWords(const std::string& json_lines) {
    DecodedWords words;
    std::istringstream stream(json_lines);
    std::string line;
    while (std::getline(stream, line)) {
        std::optional<std::uint64_t> mosi;
        std::optional<std::uint64_t> miso;
        std::optional<std::uint64_t> flags;
        // A null word means the line has no value in this frame, but flags must be a number.
        if (!Field(line, "mosi", mosi) || !Field(line, "miso", miso) ||
            !Field(line, "flags", flags) || !flags) {
            words.malformed_lines.push_back(line);
            continue;
        }
        // The words of an error frame are left out of both lists.
        if (*flags & 1U) {
            ++words.error_frames;
            continue;
        }
        if (mosi) words.mosi.push_back(HexWord(*mosi));
        if (miso) words.miso.push_back(HexWord(*miso));
    }
    return words;
}

}  // namespace peer_test
