#include "app/terminal/Console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/cli/AppError.h"
#include "app/terminal/TerminalText.h"

namespace app {

namespace {

void PrintLine(const char* kind, std::string_view message) {
    const std::string line =
        "quobe-spi: " + std::string(kind) + ": " + TerminalText(message) + "\n";
    std::fputs(line.c_str(), stderr);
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
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (written && std::fflush(stdout) == 0) return;
    const int error = errno;
    ThrowFailure("standard output: cannot write " + what +
                 (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
}

}  // namespace app
