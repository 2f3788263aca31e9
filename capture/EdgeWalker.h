// Walks the transitions of one line of a finished capture in order, one block of the
// edge store at a time (the store's lookups take a lock; a walk takes it once a block).
#pragma once

#include "host/Capture.h"

namespace capture {

class EdgeWalker {
  public:
    // Starts at the first transition after sample `after` (at the first of all when
    // `after` is absent).
    EdgeWalker(const host::Capture& capture, U32 line);
    EdgeWalker(const host::Capture& capture, U32 line, U64 after);

    bool Done() const { return mIndex >= mCount; }
    // The sample of the current transition; only when !Done().
    U64 Sample() const { return mBlock[mIndex & (host::EdgeStore::kBlockSize - 1)]; }
    void Advance() {
        ++mIndex;
        if (!Done() && (mIndex & (host::EdgeStore::kBlockSize - 1)) == 0) Load();
    }
    // Transitions passed so far: their parity gives the level.
    U64 Index() const { return mIndex; }

  private:
    void Load() { mBlock = mStore.Block(mIndex >> host::EdgeStore::kBlockBits); }

    const host::EdgeStore& mStore;
    U64 mIndex = 0;
    U64 mCount;
    const U64* mBlock = nullptr;
};

}  // namespace capture
