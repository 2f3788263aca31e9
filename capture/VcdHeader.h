// The declarations of a VCD file, up to $enddefinitions: the timescale and the scalar
// variables that become lines.
//
//   $timescale 1 ns $end
//   $scope module top $end
//   $var wire 1 ! SCK $end       -> line "SCK" (or "top.SCK" when another scope has SCK)
//   $var wire 8 " data $end      -> skipped with a warning (a vector)
//   $upscope $end
//   $enddefinitions $end
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/CaptureReader.h"
#include "capture/VcdCodeIndex.h"
#include "capture/VcdLineNames.h"
#include "capture/VcdRateComment.h"
#include "capture/VcdTokenizer.h"

namespace capture {

// One time unit of the file: multiplier / 10^exponent seconds (1 s ... 1 fs, times 1, 10
// or 100).
struct Timescale {
    U32 multiplier = 1;
    U32 exponent = 0;
};

// Parses "1ns", "100 ps", "10s"; throws CaptureError(Malformed) otherwise.
Timescale ParseTimescale(std::string_view text);
std::string TimescaleText(const Timescale& timescale);

struct VcdHeader {
    std::optional<Timescale> timescale;
    // The rate that a $comment names (VcdRateComment.h): our writer's, for timescales that
    // are not a whole number of samples per second, or a capture tool's.
    std::optional<NamedRate> named_rate;
    // The scalar variables, one line each in the order declared.
    std::shared_ptr<VcdLineNames> names = std::make_shared<VcdLineNames>();
    // Every identifier code declared, those of skipped variables too.
    VcdCodeIndex codes;
    // The number (in `codes`) of each line's code; several lines share one when their
    // variables alias one another.
    std::vector<U32> line_codes;
};

// Reads up to and with $enddefinitions. Throws CaptureError(Malformed) for a broken header
// or one without scalar variables.
VcdHeader ReadVcdHeader(VcdTokenizer& tokens, const WarningCallback& warnings);

}  // namespace capture
