// The acquisition of a build without libsigrok: there is none, and every call says so.
#include "acquire/Acquire.h"
#include "capture/CaptureError.h"
#include "capture/CaptureSource.h"

namespace acquire {

namespace {

[[noreturn]] void ThrowNone() {
    throw capture::CaptureError(capture::ErrorKind::Malformed,
                                "this build of quobe-spi has no acquisition (it was built "
                                "without libsigrok; install libsigrok-dev and build again)");
}

}  // namespace

bool Available() {
    return false;
}

Acquisition OpenAcquisition(const AcquireRequest& /*request*/,
                            const capture::WarningCallback& /*warnings*/) {
    ThrowNone();
}

DeviceList ListDevices(const std::optional<DeviceRequest>& /*device*/) {
    ThrowNone();
}

}  // namespace acquire
