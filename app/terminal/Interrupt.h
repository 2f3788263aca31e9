// Ctrl-C (and, in a live run, SIGTERM). The signal handler only counts the signal; the
// program's loops look at the count and stop the work cleanly (the worker, the capture
// reader, an export in progress). A second signal ends the program at once, removing the
// temporary files of outputs being written (app/terminal/FatalSignals.h).
//
// A capture that comes as it is made (a pipe, a followed file) is ended where it stands by
// the first signal, and the run goes on to finish its output. The rest of the program
// asks InterruptRequested() either way.
#pragma once

namespace app {

// Catches SIGINT.
void InstallInterruptHandler();

// Makes this a live run: SIGTERM is caught as SIGINT is (unless it is ignored), and the
// first signal only ends the capture (SignalReceived), without asking to abort.
void EndCaptureOnFirstInterrupt();

// For serve, which decides itself when a signal ends it: no signal ends the program at
// once; SignalCount() tells how many came.
void CountSignalsOnly();
unsigned SignalCount();

// True once a signal came: the capture being read is to end (a live run) or the run to
// abort (any other).
bool SignalReceived();
// True when the run is to abort: after a signal in a run that is not live.
bool InterruptRequested();

// Throws Interrupted once the user asked to stop.
void ThrowIfInterrupted();

// Prints "quobe-spi: interrupted" and ends the program with status 130 at once, without
// unwinding: for when a thread cannot be joined (a reader blocked on a pipe).
[[noreturn]] void ExitInterrupted();

}  // namespace app
