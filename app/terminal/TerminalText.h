// Text from a capture (probe and wire names, scope names, bytes quoted in messages) made
// safe to show on a terminal: control characters and bytes that are not UTF-8 are written
// as \xNN, so a capture can neither retitle, clear nor recolour the user's terminal, nor
// garble its output with stray bytes. Everything else, UTF-8 letters included, stays.
//
//   "CLK"              -> "CLK"
//   "\x1b]0;owned\a"   -> "\x1b]0;owned\x07"
//   "MOSI\r"           -> "MOSI\x0d"
//   "caf\xC3\xA9"      -> "café" (unchanged)
//   "\x80\xFF"         -> "\x80\xff"
#pragma once

#include <string>
#include <string_view>

namespace app {

std::string TerminalText(std::string_view text);

}  // namespace app
