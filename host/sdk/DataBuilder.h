// Words from bits and bits from words, in a bit order.
#pragma once

#include "host/types/AnalyzerTypes.h"
#include "host/types/WordWidth.h"

// Assembles a word from sampled levels: with MSB_FIRST the first bit added becomes bit
// num_bits-1, with LSB_FIRST bit 0. Bits beyond 64 are dropped.
class DataBuilder {
  public:
    DataBuilder() = default;
    // Inline, as AddBit: a decoder resets its builders for every word.
    void Reset(U64* data, ShiftOrder shift_order, U32 num_bits) {
        mData = data;
        mShiftOrder = shift_order;
        mNumBits = AtMostMaxWordWidth(num_bits);
        mIndex = 0;
        if (mData != nullptr) *mData = 0;
    }
    // Inline: a decoder adds a bit at every sampling edge.
    void AddBit(BitState bit) {
        if (mData == nullptr || mIndex >= mNumBits) return;
        const U32 position = mShiftOrder == LSB_FIRST ? mIndex : mNumBits - 1 - mIndex;
        // Without a branch: sampled data levels follow no pattern a branch could predict.
        *mData |= U64{bit == BIT_HIGH} << position;
        ++mIndex;
    }

  private:
    U64* mData = nullptr;
    ShiftOrder mShiftOrder = MSB_FIRST;
    U32 mNumBits = 0;
    U32 mIndex = 0;
};

// Hands out the bits of a word in a bit order; past num_bits it answers BIT_LOW.
class BitExtractor {
  public:
    BitExtractor(U64 data, ShiftOrder shift_order, U32 num_bits);
    BitState GetNextBit();

  private:
    U64 mData;
    ShiftOrder mShiftOrder;
    U32 mNumBits;
    U32 mIndex = 0;
};
