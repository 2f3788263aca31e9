// Lines named on the command line: a line's name in the capture, or its 0-based index.
// With the lines CLK, MISO, CLK, CS:
//   --miso MISO, --miso miso, --miso 1  -> line 1 (the exact name, else the one name that
//                                         differs only in case, else an index)
//   --clock CLK                         -> refused: lines 0 and 2 are both named "CLK"
//   --clock 2                           -> line 2
//   --miso MSIO                         -> refused: no line "MSIO" (did you mean MISO?)
// The names are looked through one at a time; a message lists a few dozen lines at most.
#pragma once

#include <string>

#include "host/types/AnalyzerTypes.h"

namespace host {
class LineNames;
}

namespace app {

// The index of the line that `value` names, as above. A usage error (naming the capture)
// when no line or more than one line answers to it.
U32 FindCaptureLine(const host::LineNames& names, const std::string& capture_path,
                    const std::string& flag, const std::string& value);

// A line given by its index alone, where no capture names the lines; below `limit`.
U32 ParseLineIndex(const std::string& flag, const std::string& value, U32 limit);

}  // namespace app
