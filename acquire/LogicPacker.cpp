/*
 * Repacks samples so that the chosen channels fill the lowest bits. The constructor derives the
 * packed size, the mask and whether the channels are already in place; Pack uses them to pick a
 * plain copy, a mask or a move bit by bit.
 */
#include "acquire/LogicPacker.h"

#include <cstring>

namespace acquire {

namespace {

U64 Load(const U8* at, U32 size) {
    U64 value = 0;
    for (U32 i = 0; i < size; ++i) value |= U64{at[i]} << (8 * i);
    return value;
}

}  // namespace

// Three channels give one byte and the mask 0x7. 64 channels are a separate case because shifting
// a 64-bit value by 64 is undefined.
LogicPacker::LogicPacker(std::vector<int> bits)
    : mBits(std::move(bits)),
      mUnitsize(static_cast<U32>((mBits.size() + 7) / 8)),
      mMask(mBits.size() >= 64 ? ~U64{0} : (U64{1} << mBits.size()) - 1),
      mIdentity(true) {
    for (size_t i = 0; i < mBits.size(); ++i) mIdentity = mIdentity && mBits[i] == static_cast<int>(i);
}

void LogicPacker::Pack(const U8* in, size_t count, U32 in_unitsize, std::vector<U8>& out) const {
    const size_t start = out.size();
    out.resize(start + count * mUnitsize);
    U8* to = out.data() + start;
    // A plain copy is right only when every packed bit is in use: eight channels fill a byte, but
    // five would let three foreign bits through.
    if (mIdentity && in_unitsize == mUnitsize && mMask == ~U64{0} >> (64 - 8 * mUnitsize)) {
        std::memcpy(to, in, count * mUnitsize);
        return;
    }
    // A sample is loaded into 64 bits, so bytes past the eighth are skipped, and a channel at bit
    // 64 or above packs as 0.
    const U32 read = in_unitsize < 8 ? in_unitsize : 8;
    for (size_t s = 0; s < count; ++s, in += in_unitsize, to += mUnitsize) {
        const U64 sample = Load(in, read);
        U64 packed = 0;
        if (mIdentity) {
            packed = sample & mMask;
        } else {
            for (size_t i = 0; i < mBits.size(); ++i) {
                // With bits 1 and 3 chosen, the sample 1010 in binary packs to 11.
                if (mBits[i] < 64) packed |= ((sample >> mBits[i]) & 1u) << i;
            }
        }
        for (U32 b = 0; b < mUnitsize; ++b) to[b] = static_cast<U8>(packed >> (8 * b));
    }
}

}  // namespace acquire
