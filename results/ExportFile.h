// Writing text to an export file that the host opened.
#pragma once

#include <algorithm>
#include <limits>
#include <string>

#include "host/sdk/AnalyzerHelpers.h"
#include "host/types/AnalyzerTypes.h"

namespace results {

// Writes all of `text` with AppendToFile: one call, except for a text longer than the host's
// 32-bit length can carry (a description of a very long continuous read), which goes in
// pieces rather than being cut.
inline void AppendText(void* file, const std::string& text) {
    constexpr std::size_t kMaxPiece = std::numeric_limits<U32>::max();
    const auto* bytes = reinterpret_cast<const U8*>(text.data());
    std::size_t left = text.size();
    do {
        const std::size_t piece = std::min(left, kMaxPiece);
        AnalyzerHelpers::AppendToFile(bytes, static_cast<U32>(piece), file);
        bytes += piece;
        left -= piece;
    } while (left > 0);
}

}  // namespace results
