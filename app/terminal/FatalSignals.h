// Signals that end the program at once: SIGTERM (what `timeout`, service managers and a
// closing terminal send), SIGHUP and a second Ctrl-C; and the end that std::terminate makes. The
// temporary files of outputs being written are removed first (host/io/TemporaryFiles.h), then the
// program ends by the same signal, so that its parent sees how it ended.
#pragma once

namespace app {

// Catches SIGTERM and SIGHUP, unless they are ignored (as nohup leaves SIGHUP).
void InstallFatalSignalHandlers();

// The last resort of a failure that nothing caught (std::terminate: an exception out of a
// thread or a destructor): the temporary files are removed, one error line says what it
// was ("out of memory" for a failed allocation), and the program ends with status 1
// instead of aborting.
void InstallTerminateHandler();

// Removes the temporary files and ends the program by `signal`; safe in a signal handler.
[[noreturn]] void EndBySignal(int signal) noexcept;

}  // namespace app
