// What became of a regular file that is followed while another program writes it, told as
// `tail -F` tells it: by its size and by the file that its name leads to.
//   shorter than what was read          -> truncated (what follows is another capture)
//   its name leads to another file      -> replaced (renamed over), once the old one is read
//   its name leads nowhere, no growth   -> deleted, once it has not grown for kDeletedQuiet
// A file given without a name (standard input) is watched for truncation only.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "host/types/AnalyzerTypes.h"

namespace capture {

class FollowedFile {
  public:
    // How long a deleted file must stay as it is, read to its end, before its capture ends:
    // a writer that still holds it open may go on writing.
    static constexpr std::chrono::seconds kDeletedQuiet{1};

    // `path` is the name the file was opened by ("" for none); `fd` the open file.
    FollowedFile(std::string path, int fd);

    // After a read that gave `read_bytes` in all: the change that ends the capture, if the
    // file is now shorter than that.
    std::optional<std::string> AfterRead(U64 read_bytes);
    // At the current end of the file: the change that ends the capture, if any.
    std::optional<std::string> AtEnd(U64 read_bytes);

  private:
    using Clock = std::chrono::steady_clock;

    std::string mPath;
    int mFd;
    dev_t mDevice = 0;
    ino_t mInode = 0;
    U64 mLastSize = 0;
    Clock::time_point mLastGrowth;
};

}  // namespace capture
