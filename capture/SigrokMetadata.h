// The `metadata` file of a sigrok session, an INI file:
//   [device 1]
//   capturefile=logic-1
//   total probes=8
//   samplerate=16 MHz
//   probe3=MOSI        (probe numbers count from 1 and may have gaps)
//   unitsize=1
// Only [device 1] is read; analog probes and other keys are ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/BinarySource.h"

namespace capture {

struct SigrokMetadata {
    std::string capture_file;
    std::optional<U32> sample_rate;  // absent only when the caller gives the rate
    U32 unitsize = 0;
    std::vector<BinaryLine> probes;  // in probe order; bit = probe number - 1
};

// Throws CaptureError(Malformed) for anything missing or out of range. With `rate_given`
// (the caller has a rate for a session that names none) a samplerate in the metadata is
// refused: the session's own rate holds.
SigrokMetadata ParseSigrokMetadata(std::string_view text, bool rate_given);

}  // namespace capture
