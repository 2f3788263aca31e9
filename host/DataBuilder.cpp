/*
 * Prepares a word for assembly and hands a word's bits out one by one, with widths cut to
 * kMaxBitsPerWord.
 */
#include "host/DataBuilder.h"

#include <algorithm>

#include "host/WordWidth.h"

namespace {
U32 ClampWidth(U32 bits) {
    return std::min(bits, kMaxBitsPerWord);
}
}  // namespace

void DataBuilder::Reset(U64* data, ShiftOrder shift_order, U32 num_bits) {
    mData = data;
    mShiftOrder = shift_order;
    mNumBits = ClampWidth(num_bits);
    mIndex = 0;
    if (mData != nullptr) *mData = 0;
}

BitExtractor::BitExtractor(U64 data, ShiftOrder shift_order, U32 num_bits)
    : mData(data), mShiftOrder(shift_order), mNumBits(ClampWidth(num_bits)) {}

BitState BitExtractor::GetNextBit() {
    if (mIndex >= mNumBits) return BIT_LOW;
    // With 8 bits and not LSB_FIRST, index 0 reads position 7 and index 7 position 0.
    const U32 position = mShiftOrder == LSB_FIRST ? mIndex : mNumBits - 1 - mIndex;
    ++mIndex;
    return ((mData >> position) & 1) ? BIT_HIGH : BIT_LOW;
}
