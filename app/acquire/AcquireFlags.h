// The flags that make a command acquire from a logic analyzer instead of reading a capture
// file (--driver and the rest), and the request they make for acquire/Acquire.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "acquire/Acquire.h"
#include "host/types/AnalyzerTypes.h"

namespace CLI {
class App;
}

namespace app {

struct AcquireFlags {
    std::optional<std::string> driver;
    std::vector<std::string> config;
    std::vector<std::string> channels;
    std::optional<U64> samples;
    std::optional<std::string> time;
    bool continuous = false;
    U64 queue = acquire::kDefaultQueueSamples;
    std::string save;
    std::string replay;

    bool Given() const { return driver.has_value() || !replay.empty(); }
};

// Adds the acquisition flags to a command that decodes.
void AddAcquireFlags(CLI::App& command, AcquireFlags& flags);

// NAME[:KEY=VALUE...]; a usage error for an empty name or an option without "=".
acquire::DeviceRequest ReadDeviceRequest(const std::string& text);

// The request for the flags; usage errors for what they leave open or get wrong (no
// limit, a time that is not one, --save that is not a session file).
acquire::AcquireRequest MakeAcquireRequest(const AcquireFlags& flags);

}  // namespace app
