// The page's own files, embedded by the build: page/view.html, the scripts of page/ joined
// into one (view/CMakeLists.txt lists them in order) and page/view.css.
#pragma once

#include <string_view>

namespace view {

std::string_view PageTemplate();
std::string_view PageScript();
std::string_view PageStyle();
// The script of serve's page (the served_scripts of view/CMakeLists.txt).
std::string_view ServedScript();

}  // namespace view
