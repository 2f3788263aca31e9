// Turns the transitions of a finished capture back into binary samples, a range at a time:
// line i is bit i of each `unitsize`-byte little-endian sample.
#pragma once

#include <vector>

#include "capture/EdgeWalker.h"

namespace capture {

class SampleGenerator {
  public:
    SampleGenerator(const host::Capture& capture, U32 unitsize, U64 first_sample);

    // Writes the next `count` samples (count * unitsize bytes) to `out`.
    void Generate(U8* out, U64 count);

  private:
    void FindNextEdge();

    U32 mUnitsize;
    std::vector<EdgeWalker> mWalkers;
    U64 mWord = 0;      // the levels at mPosition
    U64 mPosition;      // next sample to write
    U64 mNextEdge = 0;  // the first transition at or after mPosition, or ~0
};

}  // namespace capture
