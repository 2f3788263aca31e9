/*
 * Keeps scopes as parent links and builds a path by walking them. Open and Close move the current
 * scope, but closing removes nothing, so an index stored with a wire stays valid.
 */
#include "capture/VcdScopes.h"

#include <algorithm>

namespace capture {

void VcdScopes::Open(std::string_view name) {
    mNames.Add(name);
    mParents.push_back(mCurrent);
    mCurrent = static_cast<U32>(mParents.size() - 1);
}

bool VcdScopes::Close() {
    if (mCurrent == kTop) return false;
    mCurrent = mParents[mCurrent];
    return true;
}

void VcdScopes::Trim() {
    mNames.Trim();
    mParents.shrink_to_fit();
}

std::string VcdScopes::ScopedName(U32 scope, std::string_view reference) const {
    // The path from the inside out, then turned around.
    std::vector<std::string_view> path;
    size_t bytes = 0;
    bool cut = false;
    // A parent has a lower index than its child, so the walk ends.
    for (U32 s = scope; s != kTop; s = mParents[s]) {
        const std::string_view name = mNames.At(s);
        // The 1 is for the dot. The first scope that does not fit ends the path, even if one
        // further out would.
        if (bytes + name.size() + 1 > kMaxPathBytes) {
            cut = true;
            break;
        }
        path.push_back(name);
        bytes += name.size() + 1;
    }
    std::reverse(path.begin(), path.end());
    std::string scoped = cut ? "..." : "";
    for (std::string_view name : path) {
        scoped += name;
        scoped += '.';
    }
    scoped += reference;
    return scoped;
}

}  // namespace capture
