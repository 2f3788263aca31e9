// What an option's type name says about its value. The alternatives are separated by '|';
// an alternative with an upper-case letter stands for a value of that kind (CH, FILE.vcd,
// @FILE), one without is a literal word to give as it is (hex, 0, vcd).
//   "hex|dec|bin|ascii"  choices hex, dec, bin, ascii
//   "STRING|@FILE"       a string, or @ followed by a file name
//   "FILE.vcd|FILE.sr"   a file name
#pragma once

#include <string>
#include <vector>

namespace manual {

enum class ValueKind {
    Line,    // CH: a line of the capture, by name or index
    File,    // FILE, PATH, FILE.vcd
    AtFile,  // @FILE: @ followed by a file name
    Other,   // N, HZ, STRING: nothing to offer
};

struct ValueForm {
    std::vector<std::string> choices;
    std::vector<ValueKind> kinds;  // one of each kind at most, in the order given
};

ValueForm ReadValueForm(const std::string& type_name);

// The alternatives of a type name, split at '|'.
std::vector<std::string> Alternatives(const std::string& type_name);

// Whether `word` names a value rather than being literal: it has an upper-case letter.
bool IsPlaceholder(const std::string& word);

}  // namespace manual
