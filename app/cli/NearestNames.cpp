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

// Edits that make `a` of `b`: insertions, deletions, changes and swaps of neighbours. Three
// rows of the table are enough: a swap looks two rows back.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    const std::size_t m = b.size();
    std::vector<std::size_t> before(m + 1), previous(m + 1), current(m + 1);
    for (std::size_t j = 0; j <= m; ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                current[j] = std::min(current[j], before[j - 2] + 1);
            }
        }
        before.swap(previous);
        previous.swap(current);
    }
    return previous[m];
}

constexpr std::size_t kFar = std::numeric_limits<std::size_t>::max();

}  // namespace

std::vector<std::string> NearestNames(const std::string& typed,
                                      const std::vector<std::string>& names) {
    return NearestNames(typed, names.size(), [&names](std::size_t i) { return names[i]; });
}

std::vector<std::string> NearestNames(const std::string& typed, std::size_t count,
                                      const std::function<std::string(std::size_t)>& name) {
    const std::string wanted = Folded(typed);
    if (wanted.empty()) return {};
    const std::size_t allowed = std::max<std::size_t>(1, (wanted.size() + 2) / 3);
    // The first few names at the nearest distance seen so far, in the order given.
    std::vector<std::string> suggestions;
    std::size_t nearest = kFar;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string candidate = name(i);
        const std::string folded = Folded(candidate);
        std::size_t distance = kFar;
        if (folded.starts_with(wanted)) {
            distance = folded.size() == wanted.size() ? 0 : 1;
        } else if (std::max(folded.size(), wanted.size()) -
                       std::min(folded.size(), wanted.size()) <=
                   allowed) {
            // A length that differs by more than the edits allowed is never near.
            distance = EditDistance(wanted, folded);
        }
        if (distance > allowed || distance > nearest) continue;
        if (distance < nearest) {
            nearest = distance;
            suggestions.clear();
        }
        if (suggestions.size() < kMaxSuggestions &&
            std::find(suggestions.begin(), suggestions.end(), candidate) == suggestions.end()) {
            suggestions.push_back(candidate);
        }
    }
    return suggestions;
}

}  // namespace app
