// --save follows -o's refusals: the session may not replace the capture being read (the
// replayed session), nor the command's own output file.
#pragma once

#include <string>

namespace app {

// Usage errors (status 2): `save` names the file `input` names, or the one `output` names.
void RefuseSessionOverInput(const std::string& save, const std::string& input);
void RefuseSessionOverOutput(const std::string& command, const std::string& save,
                             const std::string& output);

}  // namespace app
