// Items listed as a sentence lists them: ListText({"hex", "dec", "bin"}, "or") gives
// "hex, dec or bin"; ListText({"0", "2"}, "and") gives "0 and 2".
#pragma once

#include <string>
#include <vector>

namespace app {

inline std::string ListText(const std::vector<std::string>& items, const std::string& joint) {
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) list += i + 1 == items.size() ? " " + joint + " " : ", ";
        list += items[i];
    }
    return list;
}

}  // namespace app
