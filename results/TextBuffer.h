// Fixed text buffers for the host's number and time texts: the host writes into 128 bytes
// and always terminates what it writes.
#pragma once

#include <array>

#include "host/sdk/AnalyzerHelpers.h"
#include "host/types/AnalyzerTypes.h"

namespace results {

inline constexpr U32 kTextBufferSize = 128;

// Starts empty (all bytes zero), so a text that nothing fills reads as "".
using TextBuffer = std::array<char, kTextBufferSize>;

// The host's number text of a data word in the display base the host asked for.
inline void FormatNumber(U64 word, DisplayBase display_base, U32 bits_per_transfer,
                         TextBuffer& text) {
    AnalyzerHelpers::GetNumberString(word, display_base, bits_per_transfer, text.data(),
                                     kTextBufferSize);
}

inline void FormatTime(U64 sample, U64 trigger_sample, U32 sample_rate, TextBuffer& text) {
    AnalyzerHelpers::GetTimeString(sample, trigger_sample, sample_rate, text.data(),
                                   kTextBufferSize);
}

}  // namespace results
