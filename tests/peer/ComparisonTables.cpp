/*
 * Turns the comparison's text tables into vectors of records, in file order. Each reader takes the
 * whole file as lines, cuts a line at its tabs, checks the fields and only then splits the word
 * lists at blanks. A rejected line is appended to the caller's `bad_lines`, which is never cleared
 * here, so one vector can collect the rejects of several tables. A file that cannot be opened
 * reads as an empty table and adds nothing there.
 */
#include "ComparisonTables.h"

#include <fstream>
#include <sstream>

namespace peer_test {

namespace {

// Splits at every tab, keeping empty fields (an empty word list is a valid field).
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', from);
        // At the last field `tab` is npos, and substr cuts the huge length to what is left. So
        // "a\t" gives "a" and "", and an empty line gives one empty field: callers may use f[0]
        // unchecked.
        fields.push_back(line.substr(from, tab - from));
        if (tab == std::string::npos) return fields;
        from = tab + 1;
    }
}

// Runs of whitespace count as one separator, so an empty or blank text gives no items, unlike
// Fields.
std::vector<std::string> Blank(const std::string& text) {
    std::vector<std::string> items;
    std::istringstream stream(text);
    std::string item;
    while (stream >> item) items.push_back(item);
    return items;
}

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        // getline leaves the '\r' of a CRLF ending, which would otherwise stick to the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

std::vector<PeerReading> ReadPeerReadings(const std::string& path,
                                          std::vector<std::string>& bad_lines) {
    std::vector<PeerReading> readings;
    const std::vector<std::string> lines = Lines(path);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        const std::vector<std::string> f = Fields(lines[i]);
        // The fourth field, MISO, may be missing; it then reads as no words.
        if (f.size() < 3 || f.size() > 4 || f[0].empty()) {
            bad_lines.push_back(lines[i]);
            continue;
        }
        readings.push_back({f[0], Blank(f[1]), Blank(f[2]),
                            f.size() == 4 ? Blank(f[3]) : std::vector<std::string>{}});
    }
    return readings;
}

std::vector<ExpectedDifference> ReadExpectedDifferences(const std::string& path,
                                                        std::vector<std::string>& bad_lines) {
    std::vector<ExpectedDifference> differences;
    for (const std::string& line : Lines(path)) {
        if (line.empty() || line.front() == '#') continue;
        const std::vector<std::string> f = Fields(line);
        if (f.size() != 4 || f[0].empty() || f[3].empty()) {
            bad_lines.push_back(line);
            continue;
        }
        differences.push_back({f[0], Blank(f[1]), Blank(f[2]), f[3]});
    }
    return differences;
}

std::vector<ExpectedWarnings> ReadExpectedWarnings(const std::string& path,
                                                   std::vector<std::string>& bad_lines) {
    std::vector<ExpectedWarnings> warnings;
    for (const std::string& line : Lines(path)) {
        if (line.empty() || line.front() == '#') continue;
        std::vector<std::string> f = Fields(line);
        // A capture with nothing after it is valid: it is listed as giving no warnings.
        if (f[0].empty()) {
            bad_lines.push_back(line);
            continue;
        }
        ExpectedWarnings entry{f[0], {}};
        for (std::size_t i = 1; i < f.size(); ++i) {
            if (!f[i].empty()) entry.lines.push_back(f[i]);
        }
        warnings.push_back(std::move(entry));
    }
    return warnings;
}

std::vector<ExpectedAtStart> ReadExpectedAtStart(const std::string& path,
                                                 std::vector<std::string>& bad_lines) {
    std::vector<ExpectedAtStart> entries;
    for (const std::string& line : Lines(path)) {
        if (line.empty() || line.front() == '#') continue;
        const std::vector<std::string> f = Fields(line);
        // Runs before the field count is checked, hence the guard on f[3]; a short line gives no
        // count and is rejected below.
        const std::vector<std::string> count = Blank(f.size() > 3 ? f[3] : "");
        if (f.size() < 5 || f[0].empty() || f[4].empty() || count.size() != 1 ||
            count[0].find_first_not_of("0123456789") != std::string::npos) {
            bad_lines.push_back(line);
            continue;
        }
        // The digits-only check matters here, since stoul would throw on "x" and accept "-1".
        ExpectedAtStart entry{f[0], Blank(f[1]), Blank(f[2]), std::stoul(count[0]), f[4], {}};
        for (std::size_t i = 5; i < f.size(); ++i) {
            if (!f[i].empty()) entry.warnings.push_back(f[i]);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace peer_test
