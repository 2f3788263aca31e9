// An output that names the capture being read, by any path (a symbolic or hard link,
// ./name, /dev/fd/N, standard input's file), would replace the capture with what is made
// from it: refused before anything is read or written.
#pragma once

#include <string>

namespace app {

// A usage error (status 2) when `output` is the regular file that `capture_path` names
// ("-": standard input).
void RefuseCaptureAsOutput(const std::string& command, const std::string& capture_path,
                           const std::string& output);

}  // namespace app
