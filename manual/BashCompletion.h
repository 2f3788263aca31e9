// A bash completion for a program, written from its parser's commands and options
// (CommandTree.h): command names, each command's options and the program's own (which
// every command accepts), the choices of an option whose value is one of a few words,
// file names for files and for positional arguments, and the names of the lines of the
// capture given earlier on the line for a line option (see ValueForm.h for how a value's
// type name is read).
#pragma once

#include <string>

#include "manual/CommandTree.h"

namespace manual {

struct CompletionQueries {
    // The hidden command that prints a capture's line names, one a line:
    //   PROGRAM LINES_COMMAND -- CAPTURE
    // It is asked only about a .vcd or .sr file, whose header names the lines.
    std::string lines_command;
};

// The script, which defines _PROGRAM (hyphens as underscores) and registers it for the
// program's name.
std::string WriteBashCompletion(const CommandDoc& program, const CompletionQueries& queries);

// "_quobe_spi" for "quobe-spi".
std::string CompletionFunctionName(const std::string& program);

}  // namespace manual
