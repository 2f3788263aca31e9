// A temporary file that spooled data is appended to and read back from, by any threads at
// once: an append takes its place with one atomic addition and writes there, so appends
// of different writers do not wait for each other, and a read of what an append wrote
// (learnt from the writer through an acquire) sees it whole. The file loses its name as soon
// as it is open, so that nothing is left however the program ends.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "host/types/AnalyzerTypes.h"

namespace host {

class TemporaryFile;

class SpoolFile {
  public:
    // Makes the file in `directory`. Throws std::runtime_error "cannot write in directory
    // DIR: reason".
    explicit SpoolFile(const std::string& directory);
    ~SpoolFile();
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;

    // Any thread: writes the bytes at the end of the file; where they begin. Throws
    // std::runtime_error naming the file when they cannot be written (a full disk).
    U64 Append(const U8* bytes, std::size_t size);
    // Any thread: reads bytes that an append wrote; throws std::runtime_error when it cannot.
    void Read(U64 offset, U8* bytes, std::size_t size) const;
    // Bytes appended so far.
    U64 Size() const { return mEnd.load(std::memory_order_relaxed); }
    const std::string& Path() const;

  private:
    std::unique_ptr<TemporaryFile> mFile;
    int mFd;
    std::atomic<U64> mEnd{0};
};

}  // namespace host
