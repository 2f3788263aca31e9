// A capture file opened for reading, or the standard input for "-". Failures to open or
// read are CaptureError(Io) with the system's reason.
#pragma once

#include <cstddef>
#include <string>

#include "host/AnalyzerTypes.h"

namespace capture {

class InputFile {
  public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads up to `size` bytes; 0 only at the end of the file.
    size_t Read(U8* data, size_t size);
    // Reads until `size` bytes are read or the file ends.
    size_t ReadFull(U8* data, size_t size);

    // Hands the descriptor, at the start of the file, to a reader that seeks (a zip
    // archive); this object no longer owns it. Throws when the input cannot seek.
    int ReleaseSeekable();

  private:
    int mFd = -1;
    bool mOwned = true;
};

}  // namespace capture
