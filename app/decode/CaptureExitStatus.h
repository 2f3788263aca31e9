// The program's exit status for a failure of capture reading or writing.
#pragma once

#include "capture/CaptureError.h"

namespace app {

// kExitFailure for a file that cannot be opened, read or written, kExitUsage for malformed
// content or a reading option that does not fit, kExitInterrupted for the user's Ctrl-C.
int CaptureExitStatus(capture::ErrorKind kind);

}  // namespace app
