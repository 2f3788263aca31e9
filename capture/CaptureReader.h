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
//     the sample rate is 1 / $timescale; when a $comment names the sample rate (as
//     `quobe-spi simulate` and sigrok-cli write it), or a `rate` option gives one, the
//     times are resampled to that rate instead (sample = floor(N * timescale * rate),
//     exact; the option wins). The last timestamp is the last sample, or, in a file
//     from sigrok-cli, the end of the capture (the time after its last sample). x and z
//     (and the other unknown states) read as low, with one warning per line. Vector and
//     real variables are skipped with a warning.
//   - raw binary: `unitsize` bytes per sample, little-endian, bit i = line i, lines named
//     "0", "1", ...; `rate` and `unitsize` must be given.
//
// Input that is not a regular file (standard input "-", /dev/stdin, /dev/fd/N, a FIFO) is
// read once, as it comes: as VCD or raw samples, its format told from its first bytes,
// which are then read as part of it. A sigrok session must be a regular file (its
// directory is at its end). Such input is live (CaptureStream::Live), as is a followed
// file (ReadOptions::follow).
//
// Example:
//   capture::CaptureStream stream("spi.sr", {}, [](const std::string& w) { ... });
//   auto lines = stream.Capture();   // its lines are known at once, samples follow
//   ... decode on this thread while the stream reads ...
//   stream.Join();                   // throws the CaptureError that ended reading early
//
// Errors are capture::CaptureError (see CaptureError.h), running out of memory and a
// reading thread that cannot be started included.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "capture/CaptureError.h"
#include "capture/ReadControl.h"
#include "host/model/Capture.h"
#include "host/types/AnalyzerTypes.h"

namespace capture {

class CaptureSource;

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
    // rate and unitsize are both given, then by the content (a zip archive, a VCD header;
    // input that is not a regular file is VCD unless its first bytes say otherwise).
    std::optional<Format> format;
    // Read a file that another program is still writing, as `tail -f` does: at its end,
    // wait for more (looking again every 50 ms) instead of finishing. The reading ends
    // with CaptureStream::EndAtCurrent (or Stop, or the interrupted predicate). VCD and
    // raw samples only: refused for a sigrok session.
    bool follow = false;
    // Asked while the reading waits for input (every 50 ms) and between reads, from the
    // calling thread while the header is read and from the reading thread after; true
    // ends the reading with CaptureError(ErrorKind::Interrupted).
    // Once the header of a live stream is read, true ends the capture where it stands
    // instead, as EndAtCurrent does. The app passes its Ctrl-C flag. Must be safe to call
    // from any thread.
    std::function<bool()> interrupted;
    // What the capture keeps of each line (host/model/LineSelection.h), asked on the
    // calling thread once the lines' names are read and before any sample is: a caller that
    // knows which lines it reads keeps nothing of the others, and the reading then spends
    // nothing on them. None keeps every line's transitions. It may throw; the stream's
    // constructor then throws that.
    std::function<host::LineSelection(const host::LineNames&)> select;
    // The samples to keep (host::Capture::SetBounds), asked of the empty capture once the
    // header is read; none keeps all. Reading ends after the last one kept.
    std::function<std::optional<host::SampleBounds>(const host::Capture&)> bounds;
};

// Receives one line of text per warning (without "warning: "). A stream calls it from its
// reading thread.
using WarningCallback = std::function<void(const std::string&)>;

// The format that `path` is read as, by the rules of ReadOptions::format. Input that is not
// a regular file ("-" for the standard input, a pipe, a FIFO) is not read here: it is VCD
// or, by the options, raw (a stream looks at its first bytes as it reads them).
Format ChooseFormat(const std::string& path, const ReadOptions& options);

// True when a stream of `path` will be live (CaptureStream::Live), told before opening it.
bool IsLiveInput(const std::string& path, const ReadOptions& options);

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
    // The name of the reading thread, which starts once the header is read.
    static constexpr const char* kReaderThreadName = "capture-reader";

    CaptureStream(const std::string& path, const ReadOptions& options,
                  WarningCallback warnings = {});
    // Reads a source opened elsewhere (an acquisition from a device): live, its samples in
    // `format`'s form. Of the options, `interrupted` and `bounds` apply.
    CaptureStream(std::unique_ptr<CaptureSource> source, Format format, const ReadOptions& options);
    // Stops reading early if it is still going and waits for the thread, which ends
    // within a moment also when it waits for input.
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
    // Ends the capture where the reading stands: the samples read so far become the whole
    // capture, which finishes normally (not failed). The reading thread ends within a
    // moment, also when it waits on a pipe, a terminal or a followed file. A word of a VCD
    // cut short by the end is dropped.
    void EndAtCurrent();
    // True when the capture comes as it is made: from a pipe, FIFO or terminal, or a file
    // that is followed.
    bool Live() const { return mLive; }

  private:
    // Starts the reading thread of `source` into `capture`, made from it.
    void Start(std::unique_ptr<CaptureSource> source, std::shared_ptr<host::Capture> capture);
    // The reading thread's body.
    void Run(CaptureSource& source) noexcept;

    Format mFormat;
    std::unique_ptr<ReadControl> mControl;
    // Made before the reading starts, so that running out of memory can still be told.
    std::exception_ptr mOutOfMemory;
    bool mLive = false;
    std::shared_ptr<host::Capture> mCapture;
    std::exception_ptr mError;
    std::thread mThread;
};

}  // namespace capture
