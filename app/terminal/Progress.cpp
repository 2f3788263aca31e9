#include "app/terminal/Progress.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/io/OutputTarget.h"

namespace app {

namespace {

bool ProgressWanted() {
    const char* ci = std::getenv("CI");
    const bool in_ci = ci != nullptr && *ci != '\0';
    return !in_ci && ::isatty(STDERR_FILENO) == 1;
}

}  // namespace

ProgressLine::ProgressLine(bool output_on_terminal)
    : mEnabled(!output_on_terminal && ProgressWanted()) {}

bool ProgressLine::OutputIsTerminal(const std::string& target) {
    try {
        const host::OutputTarget chosen = host::ChooseOutputTarget(target);
        switch (chosen.way) {
            case host::OutputWay::StandardOutput:
                return ::isatty(STDOUT_FILENO) == 1;
            case host::OutputWay::InPlace: {
                // A device: a terminal answers as one once open (without becoming the
                // controlling one, and without waiting).
                struct stat info {};
                if (::stat(chosen.path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return false;
                const int fd = ::open(chosen.path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
                if (fd < 0) return false;
                const bool terminal = ::isatty(fd) == 1;
                ::close(fd);
                return terminal;
            }
            case host::OutputWay::Replace:
                return false;
        }
    } catch (const host::OutputError&) {
        // The output's own opening says what is wrong.
    }
    return false;
}

ProgressLine::~ProgressLine() {
    Clear();
}

void ProgressLine::ShowPercent(const std::string& what, U64 done, U64 total) {
    if (!mEnabled || total == 0) return;
    const U64 percent = done >= total ? 100
                                      : static_cast<U64>(static_cast<long double>(done) * 100.0L /
                                                         static_cast<long double>(total));
    Draw(what + ": " + std::to_string(percent) + "%");
}

void ProgressLine::ShowCount(const std::string& what, U64 count) {
    if (!mEnabled) return;
    Draw(what + ": " + std::to_string(count) + " samples");
}

void ProgressLine::Clear() {
    if (!mEnabled || mShown.empty()) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    mShown.clear();
}

void ProgressLine::Draw(const std::string& text) {
    if (text == mShown) return;
    // The cursor goes back to the line's start: a warning that another thread prints while
    // the line is shown writes over it (every warning is longer) instead of after it.
    std::fprintf(stderr, "\r\033[K%s\r", text.c_str());
    std::fflush(stderr);
    mShown = text;
}

}  // namespace app
