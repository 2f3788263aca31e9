// The one name that the host's outputs (warnings, --frames, --table, summary) give the
// analyzer's error frame, the period skipped because the clock was away from its idle
// level where it began: the plug-in's own text for it, which its bubble shows.
#pragma once

namespace report {

inline constexpr const char* kErrorFrameName = "settings mismatch";

}  // namespace report
