// The part of a capture that --from and --to choose. Each names a point of the capture:
// seconds from the trigger, with an optional unit ("0.0017", "1.5ms", "250us", "40ns"), or
// a sample number ("@1200", "@16M"). The window holds the samples whose time lies within
// both: --from rounds up to the next sample, --to down, and --to's sample is the last one
// kept. Times are read exactly, in integers.
//   --from 1.5ms --to 2ms at 16 MHz, trigger 0  ->  samples 24000 to 32000
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/model/Capture.h"
#include "host/types/AnalyzerTypes.h"
#include "host/types/WideInt.h"

namespace app {

struct CapturePoint {
    bool is_sample = false;
    U64 sample = 0;  // a sample number
    U128 units = 0;  // else a time of units / 10^places seconds
    U32 places = 0;
};

std::optional<CapturePoint> ReadCapturePoint(std::string_view text);

enum class Rounding { Up, Down };

// The sample of a point at `rate` with the trigger at `trigger`, saturated at the largest.
U64 SampleOf(const CapturePoint& point, U32 rate, U64 trigger, Rounding rounding);

struct WindowFlags {
    std::optional<std::string> from;
    std::optional<std::string> to;

    bool Given() const { return from || to; }
};

// Adds --from and --to to a command that decodes.
void AddWindowFlags(CLI::App& command, WindowFlags& flags);

// The capture's bounds for the flags, or none when neither is given. A usage error when
// the window holds no sample.
std::optional<host::SampleBounds> WindowBounds(const WindowFlags& flags,
                                               const host::Capture& capture);

}  // namespace app
