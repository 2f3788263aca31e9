// --save FILE.sr: the acquired samples kept as a sigrok session while they come. The
// samples (already packed to the chosen channels) go to a temporary spool file beside the
// target as they pass, so memory stays flat; when the acquisition ends well, the session
// archive is made from the spool (its chunks are ranges of it, compressed as libzip adds
// them) and put in place as capture::AtomicOutput does: a session that is not complete
// never takes the place of the target, and a failed one leaves nothing behind.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "capture/AtomicOutput.h"
#include "host/types/AnalyzerTypes.h"

namespace host {
class TemporaryFile;
}

namespace acquire {

class SessionSave {
  public:
    // Opens the spool and the target's temporary file at once, so that a target that
    // cannot be written is known before acquisition starts. Throws CaptureError(Io).
    SessionSave(const std::string& target, U32 sample_rate, std::vector<std::string> lines,
                U32 unitsize);
    ~SessionSave();
    SessionSave(const SessionSave&) = delete;
    SessionSave& operator=(const SessionSave&) = delete;

    void Append(const U8* samples, size_t bytes);
    // Writes the session of every sample appended, beside the target.
    void Write();
    // Puts what Write wrote in place of the target: once the run that acquired it has
    // succeeded, so that a run refused after its acquisition leaves the target as it was.
    void Place();

  private:
    [[noreturn]] void Fail(const std::string& what) const;

    std::string mTarget;
    U32 mSampleRate;
    std::vector<std::string> mLines;
    U32 mUnitsize;
    U64 mBytes = 0;
    std::unique_ptr<host::TemporaryFile> mSpool;
    std::unique_ptr<capture::AtomicOutput> mOutput;
};

}  // namespace acquire
