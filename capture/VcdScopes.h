// The scopes of a VCD header as a tree: each scope held once with its parent, so that a
// variable names its scope by index instead of holding a copy of the whole path, and a
// header of many nested scopes costs what it holds (the names end to end, and eight bytes
// a scope).
#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "capture/TextArena.h"
#include "host/types/AnalyzerTypes.h"

namespace capture {

class VcdScopes {
  public:
    static constexpr U32 kTop = std::numeric_limits<U32>::max();
    // A scoped name keeps at most this many bytes of its path: the innermost scopes, the
    // outer ones left out as "...".
    static constexpr size_t kMaxPathBytes = 1024;

    // Opens a scope inside the current one.
    void Open(std::string_view name);
    // Closes the current scope; false when none is open.
    bool Close();
    U32 Current() const { return mCurrent; }
    // Gives back the room reserved beyond what is held, once the header is read.
    void Trim();

    // "top.spi.SCK" for `reference` "SCK" in scope spi inside top; the reference alone at
    // the top.
    std::string ScopedName(U32 scope, std::string_view reference) const;

  private:
    TextArena mNames{"scope names"};
    std::vector<U32> mParents;
    U32 mCurrent = kTop;
};

}  // namespace capture
