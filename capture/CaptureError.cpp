/*
 * Turns an errno value into an Io error with the system's text.
 */
#include "capture/CaptureError.h"

#include <system_error>

namespace capture {

void ThrowSystemError(const std::string& what, int error_number) {
    throw CaptureError(ErrorKind::Io, what + ": " + std::generic_category().message(error_number));
}

}  // namespace capture
