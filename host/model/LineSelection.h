// What a capture keeps of each of its lines, decided once the names are known and before
// any sample is read, so that a line no one reads costs nothing while the file is read:
//   a decode: the lines its settings name keep their transitions, the rest nothing;
//   info: every line is counted;
//   a test, a tool, a drawing of every line: every line keeps its transitions (the default).
#pragma once

#include <vector>

#include "host/types/AnalyzerTypes.h"

namespace host {

enum class LineKeeping : U8 {
    Nothing,      // neither transitions nor level: the line has only its name
    Count,        // the level at the start and the number of transitions
    Transitions,  // the level at the start and every transition (an EdgeStore)
};

struct LineSelection {
    // What every line keeps that `transitions` does not list.
    LineKeeping rest = LineKeeping::Transitions;
    // Lines that keep their transitions whatever `rest` says; indexes past the capture's
    // lines are left out.
    std::vector<U32> transitions;

    // What `line` keeps.
    LineKeeping Of(U32 line) const {
        for (U32 kept : transitions) {
            if (kept == line) return LineKeeping::Transitions;
        }
        return rest;
    }
};

}  // namespace host
