// decode: the main job. Reads a capture (streaming: the worker decodes while later parts
// of the file are still being read), runs the analyzer over it on the host's worker
// thread and writes the analyzer's export, or the frames, while it decodes.
#pragma once

#include <optional>
#include <string>

#include "app/commands/Commands.h"
#include "app/decode/CaptureInput.h"
#include "app/decode/SpiOptions.h"
#include "app/output/Output.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace app {

struct DecodeRequest {
    std::string capture_path;
    CaptureFlags capture;
    SpiFlags spi;
    OutputRequest output;
    // Analyzers that decode a capture file at once, in segments (--jobs); none: as many as
    // the cores serve.
    std::optional<unsigned> jobs;
};

int RunDecode(const DecodeRequest& request, const AppContext& context);

// The arguments that every command decoding a capture shares: the capture, the SPI flags
// and the window (--from, --to).
void AddCaptureAndLineArguments(CLI::App& command, DecodeRequest& request);
// --jobs, for the commands that may decode a capture file in segments at once.
void AddJobsFlag(CLI::App& command, DecodeRequest& request);
// Those, and --base (returned, for grouping).
CLI::Option* AddDecodeArguments(CLI::App& command, DecodeRequest& request, const char* base_help);

}  // namespace app
