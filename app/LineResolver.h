// Lines named on the command line: a line's name in the capture, or its 0-based index.
#pragma once

#include <string>

#include "host/AnalyzerTypes.h"

namespace host {
class Capture;
}

namespace app {

// The index of the line that `value` names: a line of that name first, else a 0-based
// index. A usage error (naming the capture) when the capture has no such line.
U32 FindCaptureLine(const host::Capture& capture, const std::string& capture_path,
                    const std::string& flag, const std::string& value);

// A line given by its index alone, where no capture names the lines; below `limit`.
U32 ParseLineIndex(const std::string& flag, const std::string& value, U32 limit);

}  // namespace app
