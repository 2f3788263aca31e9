// The names of a VCD file's lines (its scalar wires), made when asked from what the header
// holds once: each wire's reference name and scope, and whether another wire shares the
// reference, which makes it take its scoped name ("top.SCK") instead.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "capture/TextArena.h"
#include "capture/VcdScopes.h"
#include "host/model/LineNames.h"

namespace capture {

class VcdLineNames : public host::LineNames {
  public:
    // Adds a wire; its line is Count() before the call.
    void Add(std::string_view reference, U32 scope);
    // Once every wire is added: marks the references that several wires share, and takes
    // the scopes.
    void Finish(VcdScopes scopes);

    U32 Count() const override { return mReferences.Count(); }
    std::string Name(U32 line) const override;

  private:
    TextArena mReferences{"wire names"};
    std::vector<U32> mScopes;
    std::vector<bool> mShared;
    VcdScopes mScopeTree;
};

}  // namespace capture
