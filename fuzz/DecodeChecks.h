// What the decoding targets do with a decoded analyzer: every text the host asks for, the
// export, and checks of what the results promise.
#pragma once

#include "host/types/AnalyzerTypes.h"

class QuobeSPIAnalyzer;

namespace fuzz {

// Builds the table texts of every frame (and bubble texts on the four lines), walks the
// packets, and writes the export to /dev/null in `base`. Fails on frames out of order,
// frames beyond the capture, or an export error.
void ExerciseResults(QuobeSPIAnalyzer& analyzer, U64 sample_count, DisplayBase base);

// A display base chosen by `choice`.
DisplayBase BaseOf(U64 choice);

}  // namespace fuzz
