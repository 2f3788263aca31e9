// A zsh completion for a program, written from its parser's commands and options
// (CommandTree.h) as calls of zsh's _arguments: what the bash completion offers
// (BashCompletion.h), with each option's and command's description beside it.
#pragma once

#include <string>

#include "manual/BashCompletion.h"
#include "manual/CommandTree.h"

namespace manual {

// The file _PROGRAM for a directory of zsh's fpath.
std::string WriteZshCompletion(const CommandDoc& program, const CompletionQueries& queries);

}  // namespace manual
