// The one error type of capture reading and writing. Its message says what is wrong in one
// line, without the file name: the app prints "quobe-spi: error: FILE: " before it.
#pragma once

#include <stdexcept>
#include <string>

namespace capture {

enum class ErrorKind {
    Io,           // the file cannot be opened, read or written: exit status 1
    Malformed,    // the content (or a reading option) is wrong: exit status 2
    Interrupted,  // ReadOptions::interrupted said so (the user's Ctrl-C): exit status 130
};

class CaptureError : public std::runtime_error {
  public:
    CaptureError(ErrorKind kind, const std::string& message)
        : std::runtime_error(message), mKind(kind) {}

    ErrorKind Kind() const { return mKind; }
    int ExitStatus() const {
        switch (mKind) {
            case ErrorKind::Io:
                return 1;
            case ErrorKind::Malformed:
                return 2;
            case ErrorKind::Interrupted:
                return 130;
        }
        return 1;
    }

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
