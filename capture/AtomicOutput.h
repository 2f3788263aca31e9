// An output file that appears only when it is complete. Where it goes is decided as for
// the host's export files (host/io/OutputTarget.h): a regular file (or a new one) is written
// to a temporary file in its directory and renamed over it by Commit(), so a failure never
// leaves a half-written file where a good one was; the temporary file is removed when the
// object goes without Commit(), and on a fatal signal. Standard output's file, devices and
// pipes are written in place. Failures are CaptureError(Io) with the system's reason.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

namespace host {
class TemporaryFile;
}

namespace capture {

class AtomicOutput {
  public:
    // With `seekable`, the output is a regular file that a library may rewrite by its
    // path (Path()), making files of its own beside it; a target written in place then
    // gets a copy of it at Commit(). A FIFO without a reader is waited for while `give_up`
    // (when given) answers false; then CaptureError(Interrupted).
    AtomicOutput(const std::string& path, bool seekable, const std::function<bool()>& give_up = {});
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    void Write(const char* data, size_t size);
    // The temporary file, for a writer that opens it by name; only with `seekable`.
    const std::string& Path() const;
    void Commit();

  private:
    void CopyTemporaryTo(int target_fd);

    std::unique_ptr<host::TemporaryFile> mTemporary;  // null when writing in place
    std::string mDestination;                         // what the temporary file replaces
    int mFd = -1;        // the temporary file or the target written in place
    int mDirectFd = -1;  // a target written in place that gets the temporary file's copy
    // The finished file's mode, owner and group, kept over a library's rewrite.
    unsigned mMode = 0;
    uid_t mOwner = 0;
    gid_t mGroup = 0;
};

}  // namespace capture
