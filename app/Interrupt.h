// Ctrl-C. The signal handler only sets a flag; the program's loops look at it and stop
// the work cleanly (the worker, the capture reader, an export in progress).
#pragma once

namespace app {

// Catches SIGINT. A second Ctrl-C ends the program at once if the first one is not
// answered, removing the temporary files of outputs being written (app/FatalSignals.h).
void InstallInterruptHandler();

bool InterruptRequested();

// Throws Interrupted once the user asked to stop.
void ThrowIfInterrupted();

// Prints "quobe-spi: interrupted" and ends the program with status 130 at once, without
// unwinding: for when a thread cannot be joined (a reader blocked on a pipe).
[[noreturn]] void ExitInterrupted();

}  // namespace app
