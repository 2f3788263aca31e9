// Sample rates and sample sizes as capture files write them.
#pragma once

#include <string>
#include <string_view>

#include "host/types/AnalyzerTypes.h"

namespace capture {

// Parses a sample rate: a number with an optional fraction and an optional unit Hz, kHz,
// MHz or GHz ("16 MHz", "1.5 MHz", "400kHz", "500000"). The rate must be a whole number
// of Hz from 1 to 4294967295; anything else throws CaptureError(Malformed).
U32 ParseSampleRate(std::string_view text);

// A rate as sigrok writes it, exact: "16 MHz", "400 kHz", "1500 kHz", "12345 Hz".
std::string FormatSampleRate(U32 rate);

// Throw CaptureError(Malformed) for a rate of 0 and a unitsize outside 1..8.
void CheckSampleRate(U32 rate);
void CheckUnitsize(U32 unitsize);

}  // namespace capture
