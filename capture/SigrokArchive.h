// The zip archive of a sigrok session, opened once: its `metadata` entry and its sample
// chunks `logic-1-1`, `logic-1-2`, ... (numeric order), or one `logic-1`.
//
// libzip wants one archive handle used by one thread at a time, so every call into it is
// made under one lock and is short: a chunk's compressed bytes are read under the lock and
// inflated outside it (ChunkInflater), so that chunks inflate in parallel on the threads
// that read them. Entries of another compression method, or encrypted ones, are inflated
// by libzip under the lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "capture/BinarySource.h"
#include "host/AnalyzerTypes.h"

namespace capture {

class InputFile;

class SigrokArchive {
  public:
    // Takes the file's descriptor (the file must be a regular file). Throws CaptureError.
    explicit SigrokArchive(InputFile& file);
    ~SigrokArchive();
    SigrokArchive(const SigrokArchive&) = delete;
    SigrokArchive& operator=(const SigrokArchive&) = delete;

    // The `metadata` entry (at most 1 MiB).
    std::string ReadMetadata() const;
    // Finds the sample chunks of `capture_file`: NAME-1, NAME-2, ... without gaps, else
    // NAME alone.
    void FindChunks(const std::string& capture_file);

    size_t ChunkCount() const { return mChunks.size(); }
    // The size the archive claims for a chunk once inflated: a hint, never trusted.
    U64 ClaimedSize(size_t chunk) const { return mChunks[chunk].size; }

    // The inflated bytes of a chunk, to be read on any thread, several chunks at once. The
    // source keeps the archive's handle alive.
    std::unique_ptr<ByteSource> OpenChunk(size_t chunk) const;

    struct Handle;  // the libzip handle and its lock

  private:
    struct Chunk {
        U64 index;
        std::string name;
        U64 size = 0;
        U32 crc = 0;
        U16 method = 0;
        bool encrypted = false;
    };

    std::shared_ptr<Handle> mHandle;
    std::vector<Chunk> mChunks;
};

}  // namespace capture
