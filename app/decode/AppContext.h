// What all commands share: the options of the program itself.
#pragma once

#include <optional>
#include <string>

namespace app {

struct AppContext {
    std::optional<std::string> plugin_path;
    // --quiet: no warnings, the plug-in's own included.
    bool quiet = false;
};

}  // namespace app
