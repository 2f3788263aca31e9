/*
 * Ends the program after a fatal signal or an uncaught exception, removing the temporary files
 * first in both cases. EndBySignal restores the signal's default action and raises it again, while
 * OnTerminate prints one line and exits with status 1.
 */
#include "app/terminal/FatalSignals.h"

#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <exception>
#include <new>

#include "host/io/TemporaryFiles.h"

namespace app {

namespace {

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP};

extern "C" void OnFatalSignal(int signal) {
    EndBySignal(signal);
}

// Writes a text to standard error without taking memory.
void Say(const char* text) noexcept {
    std::size_t size = 0;
    while (text[size] != '\0') ++size;
    while (size > 0) {
        // A write may take only part of the text, so the loop goes on with the rest.
        const ssize_t n = ::write(STDERR_FILENO, text, size);
        if (n <= 0) return;
        text += n;
        size -= static_cast<std::size_t>(n);
    }
}

[[noreturn]] void OnTerminate() noexcept {
    host::RemoveTemporaryPathsNow();
    Say("quobe-spi: error: ");
    try {
        if (const std::exception_ptr failure = std::current_exception()) {
            // Rethrowing lets the catch clauses find the type; bad_alloc stands before its base,
            // std::exception.
            std::rethrow_exception(failure);
        }
        Say("unexpected failure");
    } catch (const std::bad_alloc&) {
        Say("out of memory");
    } catch (const std::exception& e) {
        Say(e.what());
    } catch (...) {
        Say("unexpected failure");
    }
    Say("\n");
    ::_exit(1);
}

}  // namespace

void InstallTerminateHandler() {
    std::set_terminate(OnTerminate);
}

void InstallFatalSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    // Each signal blocks both, so a SIGHUP cannot interrupt the cleanup that a SIGTERM began.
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
    // This must precede the raise, or the handler would be entered again.
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    ::raise(signal);
    // In a handler the signal is blocked until it returns: let it through now.
    sigset_t pending;
    sigemptyset(&pending);
    sigaddset(&pending, signal);
    // The default action normally ends the process here; otherwise the exit status is 128 +
    // signal, 143 for SIGTERM.
    sigprocmask(SIG_UNBLOCK, &pending, nullptr);
    ::_exit(128 + signal);
}

}  // namespace app
