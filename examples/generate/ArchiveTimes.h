// Gives every entry of a zip archive the same fixed modification time, so that a sample
// written again from the same conversation is the same file byte for byte.
#pragma once

#include <string>

namespace sample {

// Throws std::runtime_error when the archive cannot be opened or rewritten.
void FixArchiveTimes(const std::string& path);

}  // namespace sample
