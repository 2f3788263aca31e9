#include "app/terminal/Progress.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace app {

namespace {

bool ProgressWanted() {
    const char* ci = std::getenv("CI");
    const bool in_ci = ci != nullptr && *ci != '\0';
    return !in_ci && ::isatty(STDERR_FILENO) == 1;
}

}  // namespace

ProgressLine::ProgressLine() : mEnabled(ProgressWanted()) {}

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
    std::fprintf(stderr, "\r\033[K%s", text.c_str());
    std::fflush(stderr);
    mShown = text;
}

}  // namespace app
