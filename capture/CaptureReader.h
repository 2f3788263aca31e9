// Reading capture files into the host's line model.
//
// Three formats are read, all streamed: the raw samples are never held whole, only the
// transitions that the capture keeps.
//   - sigrok sessions (.sr): a zip archive with a `metadata` INI file ([device 1]:
//     samplerate, unitsize, probeN=name, capturefile=logic-1) and the samples in
//     `logic-1-1`, `logic-1-2`, ... (or one `logic-1`), `unitsize` bytes per sample,
//     little-endian, bit i = probe i+1. The lines are the named probes in probe order.
//   - VCD: the scalar wires, each named by its reference name, or by its scoped name
//     ("top.SCK") where two scopes share a reference name. Timestamp #N is sample N and
//     the sample rate is 1 / $timescale; with a `rate` option the times are resampled to
//     that rate instead (sample = floor(N * timescale * rate), exact). The last timestamp
//     is the last sample. x and z (and the other unknown states) read as low, with one
//     warning per line. Vector and real variables are skipped with a warning.
//   - raw binary: `unitsize` bytes per sample, little-endian, bit i = line i, lines named
//     "0", "1", ...; `rate` and `unitsize` must be given.
//
// Example:
//   capture::CaptureStream stream("spi.sr", {}, [](const std::string& w) { ... });
//   auto lines = stream.Capture();   // its lines are known at once, samples follow
//   ... decode on this thread while the stream reads ...
//   stream.Join();                   // throws the CaptureError that ended reading early
//
// Errors are capture::CaptureError (see CaptureError.h).
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "capture/CaptureError.h"
#include "host/AnalyzerTypes.h"
#include "host/Capture.h"

namespace capture {

enum class Format { Sigrok, Vcd, Raw };

// "sigrok", "vcd", "raw".
const char* FormatName(Format format);

struct ReadOptions {
    // Raw: the sample rate (required). VCD: resample to this rate. Sigrok: replaces the
    // rate that the metadata gives.
    std::optional<U32> rate;
    // Raw: bytes per sample, 1..8 (required). Ignored, with a warning, by the other formats.
    std::optional<U32> unitsize;
    // The format; when absent it is chosen by the extension (.sr, .vcd), then raw when
    // rate and unitsize are both given, then by the content (a zip archive, a VCD header).
    std::optional<Format> format;
    // The samples to keep (host::Capture::SetBounds), asked of the empty capture once the
    // header is read; none keeps all. Reading ends after the last one kept.
    std::function<std::optional<host::SampleBounds>(const host::Capture&)> bounds;
};

// Receives one line of text per warning (without "warning: "). A stream calls it from its
// reading thread.
using WarningCallback = std::function<void(const std::string&)>;

// The format that `path` is read as, by the rules of ReadOptions::format. "-" is the
// standard input, which is only read as VCD or raw.
Format ChooseFormat(const std::string& path, const ReadOptions& options);

// Reads the whole file on the calling thread and returns the finished capture.
std::shared_ptr<host::Capture> ReadCapture(const std::string& path, const ReadOptions& options,
                                           const WarningCallback& warnings = {});

// Reads a capture on a thread of its own. The constructor opens the file and reads its
// header (and the first sample) at once, so that a bad file throws there; the samples
// then follow into Capture(), published after each chunk read (about 1 MiB), so that
// readers can work on the capture while it grows. A later error fails the capture
// (host::Capture::Fail) and is kept for Join().
class CaptureStream {
  public:
    CaptureStream(const std::string& path, const ReadOptions& options,
                  WarningCallback warnings = {});
    // Stops reading early if it is still going and waits for the thread (a thread that
    // waits on a pipe ends when the pipe gives more data or closes).
    ~CaptureStream();
    CaptureStream(const CaptureStream&) = delete;
    CaptureStream& operator=(const CaptureStream&) = delete;

    const std::shared_ptr<host::Capture>& Capture() const { return mCapture; }
    Format ReadFormat() const { return mFormat; }

    // Waits until the file is read; throws the error that ended reading early, if any
    // (again at each call).
    void Join();
    // Waits like Join() and returns the error instead of throwing it (null when none).
    std::exception_ptr Wait();
    // Asks the reading thread to stop; the capture then fails with "reading was stopped".
    void Stop();

  private:
    Format mFormat;
    std::shared_ptr<host::Capture> mCapture;
    std::atomic<bool> mStop{false};
    std::exception_ptr mError;
    std::thread mThread;
};

}  // namespace capture
