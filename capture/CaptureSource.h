// What the readers of the formats share: a capture file opened, its header read, and the
// rest of its samples still to come.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "capture/CaptureReader.h"
#include "capture/InputFile.h"
#include "capture/ReadControl.h"
#include "host/model/Capture.h"
#include "host/model/LineNames.h"
#include "host/model/LineSelection.h"

namespace capture {

class CaptureSource {
  public:
    virtual ~CaptureSource() = default;

    virtual U32 SampleRate() const = 0;
    // The lines' names, known once the header is read.
    virtual std::shared_ptr<const host::LineNames> Names() const = 0;
    // Reads on as far as the levels at sample 0 of the lines that `selection` keeps
    // anything of; from here on the other lines cost the source nothing. Called once,
    // before InitialLevel and ReadSamples.
    virtual void Select(const host::LineSelection& selection) { (void)selection; }
    // The level at sample 0 of a line that the selection keeps anything of.
    virtual BitState InitialLevel(U32 line) const = 0;

    // Reads the remaining samples into `capture` (made from SampleRate(), Names(), the
    // selection and InitialLevel()),
    // publishing after each chunk, and finishes it, also when the control asks to end
    // (with the samples read so far). Returns early, leaving the capture unfinished, or
    // throws ReadStopped, once the control asks to stop. Throws CaptureError.
    virtual void ReadSamples(host::Capture& capture, const ReadControl& control) = 0;
};

// Each takes the opened file; `control` outlives the source.
std::unique_ptr<CaptureSource> OpenSigrok(std::unique_ptr<InputFile> file,
                                          const ReadOptions& options,
                                          const WarningCallback& warnings);
std::unique_ptr<CaptureSource> OpenVcd(std::unique_ptr<InputFile> file, const ReadOptions& options,
                                       const WarningCallback& warnings);
std::unique_ptr<CaptureSource> OpenRaw(std::unique_ptr<InputFile> file, const ReadOptions& options,
                                       const WarningCallback& warnings);

}  // namespace capture
