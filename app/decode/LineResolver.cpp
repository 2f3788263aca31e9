/*
 * Turns the text given for a line into an index into the capture's lines. A lookup against a
 * capture goes through the names in passes, exact first and then without regard to case, and reads
 * the text as a number after that; text that settles on no single line ends in a usage error that
 * lists the candidates. Where there are no names, the number alone is checked against a limit.
 */
#include "app/decode/LineResolver.h"

#include <charconv>
#include <vector>

#include "app/cli/AppError.h"
#include "app/cli/ListText.h"
#include "app/cli/NearestNames.h"
#include "host/model/LineNames.h"

namespace app {

namespace {

// A message lists at most this many lines, and says how many more there are.
constexpr std::size_t kListedLines = 32;

// The whole text must be digits: "12a" stops before the end and fails, as do "+1", " 1" and a
// number too large for U32. `index` may have been written even on failure ("12a" leaves 12), so
// use it only after true.
bool ParseIndex(const std::string& value, U32& index) {
    if (value.empty()) return false;
    const char* end = value.data() + value.size();
    auto [ptr, ec] = std::from_chars(value.data(), end, index);
    return ec == std::errc() && ptr == end;
}

// Folds just A to Z, so "CLK" equals "clk", while bytes outside ASCII must match exactly.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// "a, b, c" or "a, b, c and 999997 more" (with ", " between, as a list of lines).
std::string LineList(const host::LineNames& names) {
    std::string list;
    const U32 count = names.Count();
    for (U32 line = 0; line < count && line < kListedLines; ++line) {
        if (!list.empty()) list += ", ";
        list += names.Name(line);
    }
    if (count > kListedLines) list += " and " + std::to_string(count - kListedLines) + " more";
    return list.empty() ? "none" : list;
}

// "lines 0 and 2"; past kListedLines, "lines 0, 2, ... and 12 more".
std::string IndexList(const std::vector<U32>& lines, std::size_t total) {
    std::vector<std::string> indexes;
    for (U32 line : lines) indexes.push_back(std::to_string(line));
    // With 45 matches and 32 of them listed, the last entry reads "13 more".
    if (total > lines.size()) indexes.push_back(std::to_string(total - lines.size()) + " more");
    return "lines " + ListText(indexes, "and");
}

// The first kListedLines lines whose names match, and how many match in all.
template <typename Match>
std::vector<U32> LinesWhere(const host::LineNames& names, Match matches, std::size_t& total) {
    std::vector<U32> lines;
    total = 0;
    for (U32 line = 0; line < names.Count(); ++line) {
        if (!matches(names.Name(line))) continue;
        // The list stops growing at the limit but the loop goes on, so that `total` counts the
        // matches left out too.
        if (lines.size() < kListedLines) lines.push_back(line);
        ++total;
    }
    return lines;
}

}  // namespace

U32 FindCaptureLine(const host::LineNames& names, const std::string& capture_path,
                    const std::string& flag, const std::string& value) {
    const std::string where = capture_path + ": " + flag + " " + value + ": ";
    std::size_t total = 0;
    const std::vector<U32> exact = LinesWhere(
        names, [&](const std::string& name) { return name == value; }, total);
    if (total == 1) return exact.front();
    if (total > 1) {
        ThrowUsage(where + IndexList(exact, total) + (total == 2 ? " are both" : " are all") +
                   " named \"" + value + "\"; give the index of the one meant");
    }
    // This call overwrites `total`, which from here on counts the matches without regard to case.
    const std::vector<U32> folded = LinesWhere(
        names, [&](const std::string& name) { return SameIgnoringCase(name, value); }, total);
    if (total == 1) return folded.front();
    U32 index = 0;
    // Names go before numbers: with a line named "2" at index 0, the value "2" gives 0. Digits
    // have no case, so a value that parses here had no folded match either.
    if (ParseIndex(value, index) && index < names.Count()) return index;
    if (total > 1) {
        ThrowUsage(where + IndexList(folded, total) +
                   " match it when case is ignored; give the exact name or the index of the one "
                   "meant");
    }
    const std::vector<std::string> nearest =
        NearestNames(value, names.Count(),
                     [&names](std::size_t line) { return names.Name(static_cast<U32>(line)); });
    const std::string suggestion =
        nearest.empty() ? "" : " (did you mean " + ListText(nearest, "or") + "?)";
    ThrowUsage(capture_path + ": no line \"" + value + "\" for " + flag + suggestion +
               "; the capture's lines are: " + LineList(names));
}

// Checks for digits first so that the two mistakes get different messages: "x1" is told to give an
// index, while a number too large for U32 is told the limit. With a limit of 4, the indexes 0 to 3
// pass.
U32 ParseLineIndex(const std::string& flag, const std::string& value, U32 limit) {
    U32 index = 0;
    const bool digits =
        !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) ThrowUsage(flag + " " + value + ": give the line's 0-based index");
    if (!ParseIndex(value, index) || index >= limit) {
        ThrowUsage(flag + " " + value + ": the line index must be below " + std::to_string(limit));
    }
    return index;
}

}  // namespace app
