// The widths of a data word, in bits, that the host's word builders and number texts handle
// and that an analyzer offers for its words: 1 to 64, the bits of a U64.
#pragma once

#include "host/types/AnalyzerTypes.h"

inline constexpr U32 kMinBitsPerWord = 1;
inline constexpr U32 kMaxBitsPerWord = 64;

// A width cut to the widest word: builders drop the bits beyond it.
inline constexpr U32 AtMostMaxWordWidth(U32 bits) {
    return bits < kMaxBitsPerWord ? bits : kMaxBitsPerWord;
}
