/*
 * Decides at each check whether reading goes on, ends normally or fails; a stop request takes
 * precedence over an interrupt.
 */
#include "capture/ReadControl.h"

#include "capture/CaptureError.h"

namespace capture {

bool ReadControl::Check() const {
    if (Stopped()) throw ReadStopped{};
    if (mInterrupted && mInterrupted()) {
        if (mEndOnInterrupt.load(std::memory_order_relaxed)) return true;
        throw CaptureError(ErrorKind::Interrupted, "interrupted while reading");
    }
    return EndRequested();
}

}  // namespace capture
