// decode: the main job. Reads a capture (streaming: the worker decodes while later parts
// of the file are still being read), runs the analyzer over it on the host's worker
// thread and writes the analyzer's export, or the frames, while it decodes.
#pragma once

#include "app/decode/AppContext.h"
#include "app/decode/DecodeRequest.h"

namespace app {

int RunDecode(const DecodeRequest& request, const AppContext& context);

}  // namespace app
