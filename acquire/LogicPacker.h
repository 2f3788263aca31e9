// A logic packet's samples reduced to the chosen channels: bit i of a packed sample is the
// i-th chosen channel, in `unitsize` bytes (the fewest that hold them), little-endian. The
// other channels' bits, which a device may still send, are dropped.
#pragma once

#include <cstddef>
#include <vector>

#include "host/types/AnalyzerTypes.h"

namespace acquire {

class LogicPacker {
  public:
    // `bits`: each chosen channel's bit in the device's samples, ascending.
    explicit LogicPacker(std::vector<int> bits);

    U32 Unitsize() const { return mUnitsize; }
    // Appends `count` samples of `in_unitsize` bytes each to `out`.
    void Pack(const U8* in, size_t count, U32 in_unitsize, std::vector<U8>& out) const;

  private:
    std::vector<int> mBits;
    U32 mUnitsize;
    U64 mMask;       // the packed bits in use
    bool mIdentity;  // the chosen channels are bits 0 .. n-1
};

}  // namespace acquire
