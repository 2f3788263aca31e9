// The texts of a row as the served page shows them, shared by the answers and the search:
// numbers, times and words in the host's forms, lower case for matching.
#pragma once

#include <string>

#include "host/types/AnalyzerTypes.h"

namespace host {
class Capture;
}

namespace app::serve {

std::string Num(U64 value);
// The sample's time from the trigger, as the host writes times.
std::string TimeText(const host::Capture& capture, U64 sample);
std::string WordText(U64 word, U32 bits, DisplayBase base);
std::string Lower(std::string text);
bool IsError(const Frame& frame);

}  // namespace app::serve
