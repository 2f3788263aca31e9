// Quantities for people: four significant digits and the SI prefix that puts the number
// between 1 and 1000.
//   FrequencyText(1e6) -> "1.000 MHz"     FrequencyText(995123) -> "995.1 kHz"
//   DurationText(12.5e-6) -> "12.50 µs"   DurationText(0) -> "0 s"
#pragma once

#include <string>

#include "host/types/AnalyzerTypes.h"

namespace report {

std::string FrequencyText(double hertz);
std::string DurationText(double seconds);
// A share as a percentage with one decimal: 0.3214 -> "32.1 %".
std::string PercentText(double share);
// A sample's time as the frame outputs write it, seconds from the trigger:
// sample 2000 at 16 MHz -> "0.00012500 s".
std::string SampleTimeText(U64 sample, U64 trigger_sample, U32 sample_rate);

}  // namespace report
