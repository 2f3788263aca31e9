#include "app/cli/CaptureName.h"

namespace app {

std::string ShownCaptureName(const std::string& path) {
    return path == "-" ? "standard input" : path;
}

}  // namespace app
