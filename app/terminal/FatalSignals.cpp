#include "app/terminal/FatalSignals.h"

#include <signal.h>
#include <unistd.h>

#include "host/io/TemporaryFiles.h"

namespace app {

namespace {

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP};

extern "C" void OnFatalSignal(int signal) {
    EndBySignal(signal);
}

}  // namespace

void InstallFatalSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals) sigaddset(&action.sa_mask, signal);
    for (int signal : kFatalSignals) {
        // A signal that the parent left ignored (nohup) stays ignored.
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

void EndBySignal(int signal) noexcept {
    host::RemoveTemporaryPathsNow();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    ::raise(signal);
    // In a handler the signal is blocked until it returns: let it through now.
    sigset_t pending;
    sigemptyset(&pending);
    sigaddset(&pending, signal);
    sigprocmask(SIG_UNBLOCK, &pending, nullptr);
    ::_exit(128 + signal);
}

}  // namespace app
