// Text made safe for a man page: groff reads it as the characters it is.
#pragma once

#include <string>

namespace manual {

// Escapes backslashes and hyphens (so that option names render as the hyphen-minus that
// the shell takes), writes characters beyond ASCII as groff's named Unicode escapes, and
// guards a leading '.' or '\'' from being read as a request.
std::string RoffText(const std::string& text);

// An option's value form with its literal words in bold and the words that stand for a
// value in italics: "\fBhex\fR|\fBdec\fR", "\fIFILE\fR\fB.vcd\fR".
std::string RoffValue(const std::string& type_name);

}  // namespace manual
