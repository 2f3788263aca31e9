#include "app/cli/NearestNames.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace app {

namespace {

constexpr std::size_t kMaxSuggestions = 3;

std::string Folded(const std::string& text) {
    std::string folded = text;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// Edits that make `a` of `b`: insertions, deletions, changes and swaps of neighbours.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[n][m];
}

}  // namespace

std::vector<std::string> NearestNames(const std::string& typed,
                                      const std::vector<std::string>& names) {
    const std::string wanted = Folded(typed);
    if (wanted.empty()) return {};
    const std::size_t allowed = std::max<std::size_t>(1, (wanted.size() + 2) / 3);
    std::vector<std::size_t> distances;
    std::size_t nearest = std::numeric_limits<std::size_t>::max();
    for (const std::string& name : names) {
        const std::string folded = Folded(name);
        std::size_t distance = EditDistance(wanted, folded);
        if (folded.starts_with(wanted)) distance = std::min<std::size_t>(distance, 1);
        if (distance > allowed) distance = std::numeric_limits<std::size_t>::max();
        distances.push_back(distance);
        nearest = std::min(nearest, distance);
    }
    std::vector<std::string> suggestions;
    if (nearest == std::numeric_limits<std::size_t>::max()) return suggestions;
    for (std::size_t i = 0; i < names.size() && suggestions.size() < kMaxSuggestions; ++i) {
        if (distances[i] == nearest &&
            std::find(suggestions.begin(), suggestions.end(), names[i]) == suggestions.end()) {
            suggestions.push_back(names[i]);
        }
    }
    return suggestions;
}

}  // namespace app
