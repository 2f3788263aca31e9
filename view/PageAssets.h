// The page's own files (page/view.html, page/view.js, page/view.css), embedded by the build.
#pragma once

#include <string_view>

namespace view {

std::string_view PageTemplate();
std::string_view PageScript();
std::string_view PageStyle();

}  // namespace view
