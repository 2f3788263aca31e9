/*
 * Stores each wire's reference and scope, and builds the full name only on request. Add is called
 * for each wire, then Finish once, and only then Name, which reads the marks that Finish makes. A
 * reference used once stays short, while a shared one gets its scope path.
 */
#include "capture/VcdLineNames.h"

#include <algorithm>
#include <numeric>

namespace capture {

void VcdLineNames::Add(std::string_view reference, U32 scope) {
    mReferences.Add(reference);
    mScopes.push_back(scope);
}

void VcdLineNames::Finish(VcdScopes scopes) {
    mReferences.Trim();
    mScopes.shrink_to_fit();
    mScopeTree = std::move(scopes);
    mScopeTree.Trim();
    // The lines in the order of their references, so that shared ones lie side by side.
    std::vector<U32> order(Count());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [this](U32 a, U32 b) { return mReferences.At(a) < mReferences.At(b); });
    mShared.assign(Count(), false);
    for (size_t first = 0; first < order.size();) {
        size_t end = first + 1;
        while (end < order.size() && mReferences.At(order[end]) == mReferences.At(order[first]))
            ++end;
        if (end - first > 1) {
            for (size_t i = first; i < end; ++i) mShared[order[i]] = true;
        }
        first = end;
    }
}

std::string VcdLineNames::Name(U32 line) const {
    const std::string_view reference = mReferences.At(line);
    // A shared reference at the top has no path to add, so it stays bare.
    if (!mShared[line] || mScopes[line] == VcdScopes::kTop) return std::string(reference);
    return mScopeTree.ScopedName(mScopes[line], reference);
}

}  // namespace capture
