// The arguments of the commands that decode a capture, added to their parsers.
#pragma once

#include <vector>

#include "app/decode/AppContext.h"
#include "app/decode/DecodeRequest.h"
#include "app/output/OutputRefusals.h"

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

// The files that a decode of `request` reads, which its output must not replace: the
// capture, the settings file, the analyzer plug-in.
std::vector<ReadFile> FilesRead(const DecodeRequest& request, const AppContext& context);

// Usage errors for the files `request` would write that may not be replaced (OutputRefusals.h):
// its -o file, if any, and the session that --save names, which may not be the -o file either.
void RefuseOutputs(const std::string& command, const DecodeRequest& request,
                   const AppContext& context);

}  // namespace app
