// A capture file as the program's messages name it.
#pragma once

#include <string>

namespace app {

// The capture's path, or "standard input" for "-".
std::string ShownCaptureName(const std::string& path);

}  // namespace app
