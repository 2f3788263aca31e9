// The zip archive of a sigrok session, opened once: its `metadata` entry and its sample
// chunks `logic-1-1`, `logic-1-2`, ... (numeric order), or one `logic-1`. Runs of chunks
// are read (inflated) on any thread, several at once (ChunkRun).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "capture/BinarySource.h"
#include "capture/ZipHandle.h"

namespace capture {

class InputFile;

class SigrokArchive {
  public:
    // Takes the file's descriptor (the file must be a regular file). Throws CaptureError.
    explicit SigrokArchive(InputFile& file);

    // The `metadata` entry (at most 1 MiB).
    std::string ReadMetadata() const;
    // Finds the sample chunks of `capture_file`: NAME-1, NAME-2, ... without gaps, else
    // NAME alone.
    void FindChunks(const std::string& capture_file);

    size_t ChunkCount() const { return mChunks.size(); }
    // The size the archive claims for a chunk once inflated: a hint, never trusted.
    U64 ClaimedSize(size_t chunk) const { return mChunks[chunk].size; }

    // The inflated bytes of chunks [first, end), one after another. The source keeps the
    // archive's handle alive.
    std::unique_ptr<ByteSource> OpenChunks(size_t first, size_t end) const;

  private:
    std::shared_ptr<const ZipHandle> mZip;
    std::vector<ZipHandle::Entry> mChunks;
};

}  // namespace capture
