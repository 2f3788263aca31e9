#include "app/terminal/Interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/cli/AppError.h"
#include "app/terminal/FatalSignals.h"
#include "host/io/TemporaryFiles.h"

namespace app {

namespace {

// The one piece of process-wide state, one word that a signal handler can reach: the
// number of signals received, and in kLiveRun whether the first one only ends the capture.
constexpr unsigned kLiveRun = 1U << 30;
constexpr unsigned kCountOnly = 1U << 29;  // serve: signals are only counted
constexpr unsigned kSignalCount = kCountOnly - 1;
std::atomic<unsigned> gSignals{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "the signal word must be lock-free");

// The first signal asks the program to stop (or the live capture to end); a second one
// ends it at once.
extern "C" void OnInterrupt(int signal) {
    const unsigned before = gSignals.fetch_add(1);
    if ((before & kSignalCount) > 0 && (before & kCountOnly) == 0) EndBySignal(signal);
}

void Catch(int signal) {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallInterruptHandler() {
    Catch(SIGINT);
}

void EndCaptureOnFirstInterrupt() {
    gSignals.fetch_or(kLiveRun);
    // A SIGTERM that the parent left ignored stays ignored.
    struct sigaction current {};
    if (sigaction(SIGTERM, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
    Catch(SIGTERM);
}

void CountSignalsOnly() {
    gSignals.fetch_or(kCountOnly);
    struct sigaction current {};
    if (sigaction(SIGTERM, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
    Catch(SIGTERM);
}

unsigned SignalCount() {
    return gSignals.load() & kSignalCount;
}

bool SignalReceived() {
    return (gSignals.load() & kSignalCount) > 0;
}

bool InterruptRequested() {
    const unsigned word = gSignals.load();
    return (word & kLiveRun) == 0 && (word & kSignalCount) > 0;
}

void ThrowIfInterrupted() {
    if (InterruptRequested()) throw Interrupted();
}

void ExitInterrupted() {
    host::RemoveTemporaryPathsNow();
    std::fflush(stdout);
    std::fputs("quobe-spi: interrupted\n", stderr);
    std::fflush(stderr);
    std::_Exit(kExitInterrupted);
}

}  // namespace app
