// Every occurrence of a text replaced, left to right; what a replacement brings in is not
// looked at again.
#pragma once

#include <string>

namespace manual {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to);

}  // namespace manual
