// The man page of a program: its prose from a page template, its synopsis, options and
// commands from the program's parser (CommandTree.h), so that the page lists what --help
// lists.
//
// The template is a man page in groff's man macros with marker lines where generated
// parts go; a marker is a comment, so the template is itself a page groff reads:
//   .\" @synopsis            a usage line for the program and for each command
//   .\" @options             the program's own options
//   .\" @commands            each command: usage, description, prose, options by group
//   .\" @about NAME ... .\" @end
//                            prose about command NAME, placed after its description
// and "@VERSION@" anywhere stands for the version.
#pragma once

#include <stdexcept>
#include <string>

#include "manual/CommandTree.h"

namespace manual {

// A template that cannot be filled: an unknown marker, prose about a command that the
// program lacks, an @about without its @end.
class TemplateError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string WriteManPage(const CommandDoc& program, const std::string& page_template,
                         const std::string& version);

}  // namespace manual
