/*
 * Replaces in place by searching, overwriting and resuming the search after the inserted text.
 */
#include "manual/ReplaceAll.h"

namespace manual {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // An empty `from` would match at every position and the loop would not end.
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace manual
