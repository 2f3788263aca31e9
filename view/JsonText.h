// JSON string literals that are also safe inside an HTML <script> element: besides the
// JSON escapes, "<", ">" and "&" are written as \u003C, \u003E and \u0026, so no text
// from a capture or the plug-in can close the element.
//   JsonString("a</b\"") -> "a\u003C/b\""
#pragma once

#include <string>
#include <string_view>

namespace view {

void AppendJsonString(std::string& out, std::string_view text);
std::string JsonString(std::string_view text);

}  // namespace view
