#include "app/Interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/AppError.h"
#include "app/FatalSignals.h"
#include "host/TemporaryFiles.h"

namespace app {

namespace {

// The one piece of process-wide state: a signal handler can reach nothing else.
std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal flag must be lock-free");

// The first Ctrl-C asks the program to stop; a second one ends it at once.
extern "C" void OnInterrupt(int signal) {
    if (gInterrupted.exchange(true)) EndBySignal(signal);
}

}  // namespace

void InstallInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

bool InterruptRequested() {
    return gInterrupted.load();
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
