/*
 * Wraps libsigrok's C interface: a context object starts and ends the library, and free functions
 * turn its keys, devices and return codes into text, which two throwing helpers carry out as a
 * CaptureError.
 */
#include "acquire/Sigrok.h"

#include "capture/CaptureError.h"

namespace acquire {

SigrokContext::SigrokContext() {
    sr_log_loglevel_set(SR_LOG_NONE);
    const int code = sr_init(&mContext);
    // A throw from the constructor skips the destructor, so sr_exit runs only for a context that
    // sr_init made.
    if (code != SR_OK) ThrowDeviceFailure(WithReason("cannot start libsigrok", code));
}

SigrokContext::~SigrokContext() {
    sr_exit(mContext);
}

std::string KeyId(uint32_t key) {
    const sr_key_info* info = sr_key_info_get(SR_KEY_CONFIG, key);
    return info != nullptr && info->id != nullptr ? info->id : std::to_string(key);
}

std::string DeviceName(const sr_dev_inst* device) {
    const sr_dev_driver* driver = sr_dev_inst_driver_get(device);
    std::string name = driver != nullptr && driver->name != nullptr ? driver->name : "device";
    const char* conn = sr_dev_inst_connid_get(device);
    // A null or empty connection id leaves the bare driver name, without empty parentheses.
    if (conn != nullptr && *conn != '\0') name += std::string(" (") + conn + ")";
    return name;
}

void ThrowRefused(const std::string& message) {
    throw capture::CaptureError(capture::ErrorKind::Malformed, message);
}

void ThrowDeviceFailure(const std::string& message) {
    throw capture::CaptureError(capture::ErrorKind::Io, message);
}

std::string WithReason(const std::string& what, int code) {
    return what + ": " + sr_strerror(code);
}

}  // namespace acquire
