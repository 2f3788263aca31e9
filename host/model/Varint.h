// The host's variable-length integers: unsigned LEB128 (seven bits a byte, low bits first,
// the high bit set on every byte but the last), and zig-zag for signed values. The edge
// store codes the distances between transitions this way, the results store its markers,
// and the view page its bulk data.
//   300 -> AC 02;  127 -> 7F;  ZigZag(-3) -> 5;  PutVarintAndBit(2^63, 1) -> 81 80 .. 80 02
//
// Writers hand each byte to a callable, so that the same code fills a raw buffer, a column
// of blocks or a string. The templates are declared inline as well: the compiler then
// weighs them as inline functions and folds them into the loops that call them.
#pragma once

#include "host/types/AnalyzerTypes.h"
#include "host/types/WideInt.h"

namespace host {

// Any unsigned type up to U128.
template <typename Unsigned, typename PutByte>
inline void PutVarint(Unsigned value, PutByte&& put) {
    while (value >= 0x80) {
        put(static_cast<U8>(value | 0x80));
        value >>= 7;
    }
    put(static_cast<U8>(value));
}

// PutVarint of value * 2 + low_bit, for any 64-bit value: the sum may need 65 bits.
template <typename PutByte>
inline void PutVarintAndBit(U64 value, bool low_bit, PutByte&& put) {
    const unsigned bit = low_bit ? 1 : 0;
    if ((value >> 63) == 0) {
        PutVarint(value * 2 + bit, put);
    } else {
        PutVarint((U128{value} << 1) | bit, put);
    }
}

// Reads a 64-bit value from bytes this process wrote whole, and moves `code` past it.
// A value below 128 takes one compare: most distances between transitions are.
inline U64 ReadVarint(const U8*& code) {
    U64 value = *code++;
    if (value < 0x80) return value;
    value &= 0x7F;
    for (unsigned shift = 7;; shift += 7) {
        const U8 byte = *code++;
        value |= U64{static_cast<U8>(byte & 0x7F)} << shift;
        if (byte < 0x80) return value;
    }
}

// Reads a value of up to Unsigned's width from bytes that `next(byte)` hands out one by
// one; `next` returns false when none is left, and then what was read so far is the value.
template <typename Unsigned, typename NextByte>
inline Unsigned ReadBoundedVarint(NextByte&& next) {
    Unsigned value = 0;
    U8 byte = 0;
    for (unsigned shift = 0; shift < sizeof(Unsigned) * 8 && next(byte); shift += 7) {
        value |= Unsigned{static_cast<U8>(byte & 0x7F)} << shift;
        if (byte < 0x80) break;
    }
    return value;
}

// 0, -1, 1, -2 ... become 0, 1, 2, 3 ..., so that small steps either way code short.
inline U64 ZigZag(S64 value) {
    return (static_cast<U64>(value) << 1) ^ static_cast<U64>(value >> 63);
}

inline S64 UnZigZag(U64 value) {
    return static_cast<S64>(value >> 1) ^ -static_cast<S64>(value & 1);
}

}  // namespace host
