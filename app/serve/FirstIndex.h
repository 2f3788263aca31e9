// A binary search over indices, for the spools and indexes that serve reads by position.
#pragma once

#include <algorithm>
#include <ranges>

#include "host/types/AnalyzerTypes.h"

namespace app::serve {

// The first index in [lo, hi) at which `after` holds, for `after` false and then true along
// the range; hi when none.
template <typename After>
U64 FirstIndex(U64 lo, U64 hi, After after) {
    return *std::ranges::partition_point(std::views::iota(lo, hi),
                                         [&](U64 i) { return !after(i); });
}

}  // namespace app::serve
