#include "app/Interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/AppError.h"

namespace app {

namespace {

// The one piece of process-wide state, one word that a signal handler can reach: the
// number of signals received, and in kLiveRun whether the first one only ends the capture.
constexpr unsigned kLiveRun = 1U << 30;
constexpr unsigned kSignalCount = kLiveRun - 1;
std::atomic<unsigned> gSignals{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "the signal word must be lock-free");

extern "C" void OnInterrupt(int /*signal*/) {
    gSignals.fetch_add(1);
}

void Catch(int signal) {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallInterruptHandler() {
    Catch(SIGINT);
}

void EndCaptureOnFirstInterrupt() {
    gSignals.fetch_or(kLiveRun);
    Catch(SIGTERM);
}

bool SignalReceived() {
    return (gSignals.load() & kSignalCount) > 0;
}

bool InterruptRequested() {
    const unsigned word = gSignals.load();
    return (word & kSignalCount) > ((word & kLiveRun) != 0 ? 1U : 0U);
}

void ThrowIfInterrupted() {
    if (InterruptRequested()) throw Interrupted();
}

void ExitInterrupted() {
    std::fflush(stdout);
    std::fputs("quobe-spi: interrupted\n", stderr);
    std::fflush(stderr);
    std::_Exit(kExitInterrupted);
}

}  // namespace app
