// What quobe-spi says on its standard streams besides its outputs proper: the error and
// warning lines on standard error, each one line with any text from a capture escaped
// (app/terminal/TerminalText.h), and short texts on standard output (help, version, summaries)
// whose writing is checked.
//   quobe-spi: error: capture.sr: no line "SCK" for --clock
//   quobe-spi: warning: capture.vcd: wire d has x or z states; they read as low
#pragma once

#include <string>
#include <string_view>

namespace app {

void PrintError(std::string_view message);
void PrintWarning(std::string_view message);

// Writes `text` to standard output and flushes it; an AppError (status 1) that names
// `what` ("the help", "the settings string") and the reason when that fails. A closed
// pipe ends the program by its signal, as for any output.
void WriteStandardOutput(std::string_view text, const std::string& what);

}  // namespace app
