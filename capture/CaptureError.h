// The one error type of capture reading and writing: what kind of failure it is, and a
// message that says what is wrong in one line, without the file name (the caller puts
// the file's name before it). What a failure of each kind makes of the program is the
// caller's to decide.
#pragma once

#include <stdexcept>
#include <string>

namespace capture {

enum class ErrorKind {
    Io,           // the file cannot be opened, read or written
    Malformed,    // the content (or a reading option) is wrong
    Interrupted,  // ReadOptions::interrupted said so (the user's Ctrl-C)
};

class CaptureError : public std::runtime_error {
  public:
    CaptureError(ErrorKind kind, const std::string& message)
        : std::runtime_error(message), mKind(kind) {}

    ErrorKind Kind() const { return mKind; }

  private:
    ErrorKind mKind;
};

[[noreturn]] inline void ThrowMalformed(const std::string& message) {
    throw CaptureError(ErrorKind::Malformed, message);
}

// An Io error for the failed system call `what` ("cannot open", "read failed"), with the
// reason that errno gives.
[[noreturn]] void ThrowSystemError(const std::string& what, int error_number);

}  // namespace capture
