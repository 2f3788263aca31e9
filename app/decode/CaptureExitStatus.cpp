/*
 * Turns the kind of a capture error into the program's exit status, through one switch without
 * state.
 */
#include "app/decode/CaptureExitStatus.h"

#include "app/cli/AppError.h"

namespace app {

int CaptureExitStatus(capture::ErrorKind kind) {
    switch (kind) {
        case capture::ErrorKind::Io:
            return kExitFailure;
        case capture::ErrorKind::Malformed:
            return kExitUsage;
        case capture::ErrorKind::Interrupted:
            return kExitInterrupted;
    }
    // A value outside the kinds above counts as a plain failure.
    return kExitFailure;
}

}  // namespace app
