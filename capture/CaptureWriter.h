// Writing a finished capture as a file that this reader, sigrok-cli and PulseView open.
//
// Both writers go through a temporary file beside the target, renamed into place only
// when complete (see AtomicOutput.h), and report failures as CaptureError(Io) with the
// reason; a capture they cannot represent is CaptureError(Malformed).
//
// VCD: one scalar wire per line, in a scope "capture", named by the line's name (blanks
// become "_"). The time unit is 1 / rate when that is exact in a unit of 1, 10 or 100
// s ... fs (10 MHz -> "100 ns", 16 MHz -> "100 ps" with sample N at #625N); for a rate
// that no unit divides exactly (3 MHz), the unit is the coarsest one of at most 1/1000
// sample and times are rounded up to it, so that resampling at the rate (the reader's
// `rate` option) gives the samples back exactly. A unit finer than 1/4294967295 s needs
// that option to be read back at the original rate. The last timestamp is the last
// sample; a capture of no samples is written as one.
//
// sigrok session (.sr): `version` "2", `metadata` ([global] and [device 1] with
// capturefile=logic-1, total probes, samplerate, probeN names, unitsize), samples in
// `logic-1-1`, `logic-1-2`, ... of at most `chunk_bytes` each, generated from the
// transitions while the archive is written (never the whole sample buffer). Line i is
// bit i (probe i+1); at most 64 lines.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/model/Capture.h"

namespace capture {

struct SigrokWriteOptions {
    // Bytes per sample; by default the fewest that hold the lines.
    std::optional<U32> unitsize;
    // Bytes of samples per chunk, rounded down to whole samples.
    U64 chunk_bytes = U64{4} << 20;
    // Asked while the target, a FIFO, has no reader yet: true gives the wait up
    // (CaptureError(Interrupted)). None: the wait goes on.
    std::function<bool()> give_up;
};

struct VcdWriteOptions {
    // As for SigrokWriteOptions.
    std::function<bool()> give_up;
};

void WriteVcd(const std::string& path, const host::Capture& capture,
              const VcdWriteOptions& options = {});
void WriteSigrok(const std::string& path, const host::Capture& capture,
                 const SigrokWriteOptions& options = {});
// By the extension: .vcd or .sr; another one is CaptureError(Malformed).
void WriteCapture(const std::string& path, const host::Capture& capture);

}  // namespace capture
