// Counts and rates as a user types them: digits, optionally with a decimal fraction, an
// exponent and one of the suffixes k (10^3), M (10^6) and G (10^9), read exactly (no
// floating point), and only when they come to a whole number.
//   "16000000", "16M", "1.6e7", "16e6" -> 16000000      "2.5k" -> 2500
//   "1.5"  -> not whole        "-5" -> negative         "16X", "" -> not a number
#pragma once

#include <string_view>

#include "host/types/AnalyzerTypes.h"

namespace app {

struct CountReading {
    enum class Fault { None, NotANumber, NotWhole, Negative, TooLarge };
    Fault fault = Fault::NotANumber;
    U64 value = 0;  // when fault is None
};

CountReading ReadCount(std::string_view text);

}  // namespace app
