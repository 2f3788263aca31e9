// JSON string literals that are also safe inside an HTML <script> element: besides the
// JSON escapes, "<", ">" and "&" are written as \u003C, \u003E and \u0026, so no text
// from a capture or the plug-in can close the element. Control characters are \u00XX
// escapes, and bytes that are not UTF-8 become U+FFFD, so the result is always valid.
//   JsonString("a</b\"")     -> "a\u003C/b\""
//   JsonString("C\x1bK\x80") -> "C\u001BK\uFFFD"
#pragma once

#include <string>
#include <string_view>

namespace view {

void AppendJsonString(std::string& out, std::string_view text);
std::string JsonString(std::string_view text);

}  // namespace view
