/*
 * Prints error and warning lines on standard error and writes checked text to standard output.
 * Both kinds of line go through PrintLine, which escapes the message with TerminalText, while
 * WriteStandardOutput turns a failed write or flush into an exception.
 */
#include "app/terminal/Console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/cli/AppError.h"
#include "app/terminal/TerminalText.h"

namespace app {

namespace {

void PrintLine(const char* kind, std::string_view message) {
    try {
        const std::string line =
            "quobe-spi: " + std::string(kind) + ": " + TerminalText(message) + "\n";
        std::fputs(line.c_str(), stderr);
    } catch (const std::bad_alloc&) {
        // No memory to escape it: the message as it is, in pieces.
        std::fputs("quobe-spi: ", stderr);
        std::fputs(kind, stderr);
        std::fputs(": ", stderr);
        std::fwrite(message.data(), 1, message.size(), stderr);
        std::fputs("\n", stderr);
    }
    std::fflush(stderr);
}

}  // namespace

void PrintError(std::string_view message) {
    PrintLine("error", message);
}

void PrintWarning(std::string_view message) {
    PrintLine("warning", message);
}

void WriteStandardOutput(std::string_view text, const std::string& what) {
    // Cleared so that an older error is not given as the reason. The flush is tested too, because
    // a short text may only reach the buffer and fail later.
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (written && std::fflush(stdout) == 0) return;
    const int error = errno;
    ThrowFailure("standard output: cannot write " + what +
                 (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
}

}  // namespace app
