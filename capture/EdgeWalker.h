// Walks the transitions of one line of a finished capture in order.
#pragma once

#include "host/model/Capture.h"
#include "host/model/EdgeStore.h"

namespace capture {

class EdgeWalker {
  public:
    // Starts at the first transition after sample `after` (at the first of all when
    // `after` is absent).
    EdgeWalker(const host::Capture& capture, U32 line);
    EdgeWalker(const host::Capture& capture, U32 line, U64 after);

    bool Done() const { return mIndex >= mCount; }
    // The sample of the current transition; only when !Done().
    U64 Sample() const { return mSample; }
    void Advance() {
        ++mIndex;
        if (!Done()) mSample = mReader.Read();
    }
    // Transitions passed so far: their parity gives the level.
    U64 Index() const { return mIndex; }

  private:
    void Start();

    const host::EdgeStore& mStore;
    host::EdgeStore::Reader mReader;
    U64 mIndex = 0;
    U64 mCount;
    U64 mSample = 0;
};

}  // namespace capture
