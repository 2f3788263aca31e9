// The lines of a run's standard output read back as JSON, as a script reads them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "AppTestSupport.h"

namespace apptest {

inline std::vector<nlohmann::json> JsonLines(const RunResult& result) {
    std::vector<nlohmann::json> objects;
    for (const std::string& line : Lines(result.out))
        objects.push_back(nlohmann::json::parse(line));
    return objects;
}

}  // namespace apptest
