// What the readers of the formats share: a capture file opened, its header read, and the
// rest of its samples still to come.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "capture/CaptureReader.h"
#include "host/Capture.h"

namespace capture {

class CaptureSource {
  public:
    virtual ~CaptureSource() = default;

    virtual U32 SampleRate() const = 0;
    // The lines with their levels at sample 0.
    virtual std::vector<host::LineInfo> Lines() const = 0;

    // Reads the remaining samples into `capture` (made from SampleRate() and Lines()),
    // publishing after each chunk, and finishes it. Returns early, leaving the capture
    // unfinished, once `stop` is set. Throws CaptureError.
    virtual void ReadSamples(host::Capture& capture, const std::atomic<bool>& stop) = 0;
};

std::unique_ptr<CaptureSource> OpenSigrok(const std::string& path, const ReadOptions& options,
                                          const WarningCallback& warnings);
std::unique_ptr<CaptureSource> OpenVcd(const std::string& path, const ReadOptions& options,
                                       const WarningCallback& warnings);
std::unique_ptr<CaptureSource> OpenRaw(const std::string& path, const ReadOptions& options,
                                       const WarningCallback& warnings);

}  // namespace capture
