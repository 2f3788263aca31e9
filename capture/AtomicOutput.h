// An output file that appears only when it is complete. A regular file (or a new one) is
// written to a temporary file beside it and renamed over it by Commit(), so a failure
// never leaves a half-written file where a good one was; the temporary file is removed
// when the object goes without Commit(). A symbolic link is written through (the file it
// points to is replaced). A target that exists and is not a regular file
// (a device such as /dev/null, a pipe) is written directly. Failures are CaptureError(Io)
// with the system's reason.
#pragma once

#include <string>

namespace capture {

class AtomicOutput {
  public:
    // With `seekable`, the output is a regular file that a library may rewrite by its
    // path (Path()); a direct target then gets a copy of it at Commit().
    AtomicOutput(const std::string& path, bool seekable);
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    void Write(const char* data, size_t size);
    // The temporary file, for a writer that opens it by name; only with `seekable`.
    const std::string& Path() const { return mTempPath; }
    void Commit();

  private:
    void CreateTemporary(const std::string& directory, const std::string& base);
    void CopyTemporaryTo(int target_fd);

    std::string mTarget;
    std::string mTempPath;  // empty when writing the target directly
    int mFd = -1;           // the temporary file or the direct target
    int mDirectFd = -1;     // a direct target that gets the temporary file's copy
    unsigned mMode = 0;
    bool mCommitted = false;
};

}  // namespace capture
