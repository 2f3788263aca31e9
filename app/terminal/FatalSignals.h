// Signals that end the program at once: SIGTERM (what `timeout`, service managers and a
// closing terminal send), SIGHUP and a second Ctrl-C. The temporary files of outputs being
// written are removed first (host/io/TemporaryFiles.h), then the program ends by the same
// signal, so that its parent sees how it ended.
#pragma once

namespace app {

// Catches SIGTERM and SIGHUP, unless they are ignored (as nohup leaves SIGHUP).
void InstallFatalSignalHandlers();

// Removes the temporary files and ends the program by `signal`; safe in a signal handler.
[[noreturn]] void EndBySignal(int signal) noexcept;

}  // namespace app
