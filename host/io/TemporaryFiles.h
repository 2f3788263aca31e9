// Temporary files and directories that an output is written through, removed when the
// program ends by a signal. The registry is a fixed table of paths filled before the file
// is created, so that a signal handler can remove what is listed with unlink(2) and
// rmdir(2) alone: no lock, no allocation. A path that does not fit the table (too many at
// once, or longer than PATH_MAX) is still written, only not removed by a signal.
#pragma once

#include <string>

namespace host {

enum class TemporaryKind { File, Directory };

// Lists `path`; the number to release it by, or -1 when it could not be listed.
int RegisterTemporaryPath(const std::string& path, TemporaryKind kind);
void ReleaseTemporaryPath(int slot);

// Removes a file, or a directory with the files in it, now; safe in a signal handler.
void RemoveTemporaryPath(const char* path, TemporaryKind kind) noexcept;

// Removes every listed file, and every listed directory with the files in it. Safe to
// call from a signal handler; it leaves the table as it is.
void RemoveTemporaryPathsNow() noexcept;

}  // namespace host
