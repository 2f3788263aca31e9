// What a command that decodes a capture was asked: the capture and its window, the SPI
// flags, the output and the analyzers to decode with.
#pragma once

#include <optional>
#include <string>

#include "app/decode/CaptureInput.h"
#include "app/decode/SpiOptions.h"
#include "app/output/Output.h"

namespace app {

struct DecodeRequest {
    std::string capture_path;
    CaptureFlags capture;
    SpiFlags spi;
    OutputRequest output;
    // Where ENABLE is active at the capture's (or the window's) first sample, the analyzer
    // is shown it becoming active there, so that the period under way is decoded
    // (--enable-at-start).
    bool enable_at_start = false;
    // Analyzers that decode a capture file at once, in segments (--jobs); none: as many as
    // the cores serve.
    std::optional<unsigned> jobs;
};

}  // namespace app
