// How the program ends when something goes wrong: an error with its exit status, printed
// by main as one line "quobe-spi: error: <message>", and the user's interrupt.
#pragma once

#include <stdexcept>
#include <string>

namespace app {

// Exit statuses of quobe-spi.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // input or output failed
inline constexpr int kExitUsage = 2;    // usage, refused settings, malformed capture
inline constexpr int kExitInterrupted = 130;

class AppError : public std::runtime_error {
  public:
    AppError(int status, const std::string& message)
        : std::runtime_error(message), mStatus(status) {}

    int Status() const { return mStatus; }

  private:
    int mStatus;
};

[[noreturn]] inline void ThrowUsage(const std::string& message) {
    throw AppError(kExitUsage, message);
}

[[noreturn]] inline void ThrowFailure(const std::string& message) {
    throw AppError(kExitFailure, message);
}

// The user pressed Ctrl-C; main prints "quobe-spi: interrupted" and exits with 130.
class Interrupted : public std::exception {
  public:
    const char* what() const noexcept override { return "interrupted"; }
};

}  // namespace app
