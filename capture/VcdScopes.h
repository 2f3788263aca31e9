// The scopes of a VCD header as a tree: each scope held once with its parent, so that a
// variable names its scope by index instead of holding a copy of the whole path, and a
// header of many nested scopes costs what it holds.
#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "host/types/AnalyzerTypes.h"

namespace capture {

class VcdScopes {
  public:
    static constexpr U32 kTop = std::numeric_limits<U32>::max();
    // A scoped name keeps at most this many bytes of its path: the innermost scopes, the
    // outer ones left out as "...".
    static constexpr size_t kMaxPathBytes = 1024;

    // Opens a scope inside the current one.
    void Open(std::string name);
    // Closes the current scope; false when none is open.
    bool Close();
    U32 Current() const { return mCurrent; }

    // "top.spi.SCK" for `reference` "SCK" in scope spi inside top; the reference alone at
    // the top.
    std::string ScopedName(U32 scope, std::string_view reference) const;

  private:
    struct Scope {
        std::string name;
        U32 parent;
    };
    std::vector<Scope> mScopes;
    U32 mCurrent = kTop;
};

}  // namespace capture
