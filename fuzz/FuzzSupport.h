// What the fuzz targets share: the input as a file that the capture readers open by path,
// checks of a capture's line model, and the way a target reports a broken promise.
//
// A target aborts (std::abort) on anything that is a fault: a check below failing, or an
// exception other than the errors a reader or the host is expected to raise. libFuzzer
// keeps the input that did it; the corpus replay test runs such inputs again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/model/Capture.h"
#include "host/types/AnalyzerTypes.h"

namespace fuzz {

// The bytes in an anonymous in-memory file (memfd); Path() names it for open(2), so the
// readers see a seekable regular file without anything written to disk.
class MemoryFile {
  public:
    MemoryFile(const U8* data, size_t size);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::string& Path() const { return mPath; }

  private:
    int mFd = -1;
    std::string mPath;
};

// Prints what broke and aborts.
[[noreturn]] void Fail(const std::string& what);

// A file of this process in memory-backed /dev/shm (name ending in `suffix`), removed when
// this object goes.
class ScratchFile {
  public:
    explicit ScratchFile(const std::string& suffix);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& Path() const { return mPath; }

  private:
    std::string mPath;
};

// A finished capture keeps its promises: a positive sample rate, and per line strictly
// ascending transitions inside (0, sample count).
void CheckLineModel(const host::Capture& capture);

// Two captures hold the same rate, sample count, initial levels and transitions (`what`
// names the comparison in the failure).
void CheckSameLines(const host::Capture& a, const host::Capture& b, const std::string& what);

// A message of a reader's error is one line of text that says something.
void CheckErrorMessage(std::string_view message);

// The text with bytes outside printable ASCII as \xHH, for messages.
std::string Printable(std::string_view text);

// FNV-1a of the bytes: a deterministic choice among options that follows the input.
U64 Hash(const U8* data, size_t size);

}  // namespace fuzz
