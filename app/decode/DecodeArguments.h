// The arguments of the commands that decode a capture, added to their parsers.
#pragma once

#include "app/decode/DecodeRequest.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace app {

// The arguments that every command decoding a capture shares: the capture, the SPI flags
// and the window (--from, --to).
void AddCaptureAndLineArguments(CLI::App& command, DecodeRequest& request);
// --jobs, for the commands that may decode a capture file in segments at once.
void AddJobsFlag(CLI::App& command, DecodeRequest& request);
// Those, and --base (returned, for grouping).
CLI::Option* AddDecodeArguments(CLI::App& command, DecodeRequest& request, const char* base_help);

}  // namespace app
