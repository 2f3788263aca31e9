/*
 * Reads a word's bits one per call, with the width capped when the extractor is made.
 */
#include "host/sdk/DataBuilder.h"

BitExtractor::BitExtractor(U64 data, ShiftOrder shift_order, U32 num_bits)
    : mData(data), mShiftOrder(shift_order), mNumBits(AtMostMaxWordWidth(num_bits)) {}

BitState BitExtractor::GetNextBit() {
    if (mIndex >= mNumBits) return BIT_LOW;
    // For 8 bits MSB first, index 0 reads bit 7.
    const U32 position = mShiftOrder == LSB_FIRST ? mIndex : mNumBits - 1 - mIndex;
    ++mIndex;
    return ((mData >> position) & 1) ? BIT_HIGH : BIT_LOW;
}
