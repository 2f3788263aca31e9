// A capture file being read for a command: the reading flags, the stream that reads the
// file on a thread of its own, and its errors turned into the program's errors with the
// file's name in front.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/acquire/AcquireFlags.h"
#include "app/cli/CaptureName.h"
#include "app/decode/CaptureWindow.h"
#include "capture/CaptureReader.h"
#include "host/model/LineNames.h"
#include "host/model/LineSelection.h"
#include "host/types/AnalyzerTypes.h"

namespace CLI {
class App;
}

namespace host {
class Capture;
}

namespace app {

class ProgressLine;

struct CaptureFlags {
    std::optional<U32> rate;
    std::optional<U32> unitsize;
    std::optional<capture::Format> format;
    // Read a file still being written, as `tail -f` does (decode --follow).
    bool follow = false;
    // Only the commands that decode offer a window (AddWindowFlags).
    WindowFlags window;
    // --driver and the rest: acquire instead of reading a file (AddAcquireFlags).
    AcquireFlags acquire;
};

void AddCaptureFlags(CLI::App& command, CaptureFlags& flags);

class CaptureInput {
  public:
    // Opens the file and reads its header; an AppError for a file that cannot be read
    // (status 1) or is malformed (status 2), Interrupted for Ctrl-C meanwhile. Warnings go
    // to standard error unless `show_warnings` is false. A live capture (a pipe, a followed
    // file) makes the run live: the first Ctrl-C or SIGTERM then ends the capture where it
    // stands. `select` says what the capture keeps of each line, once the names are read
    // (capture::ReadOptions::select; none: every line's transitions), given the names and
    // the capture's Path(); what it throws comes out of here.
    using LineSelector =
        std::function<host::LineSelection(const host::LineNames&, const std::string& path)>;
    CaptureInput(const std::string& path, const CaptureFlags& flags, bool show_warnings = true,
                 LineSelector select = {});
    ~CaptureInput();
    CaptureInput(const CaptureInput&) = delete;
    CaptureInput& operator=(const CaptureInput&) = delete;

    const std::string& Path() const { return mPath; }
    // The file as messages name it (ShownCaptureName).
    std::string ShownName() const { return ShownCaptureName(mPath); }
    // Whether the capture may still be produced while it is read: standard input, anything
    // else that is not a regular file (a pipe), or a file read with --follow.
    bool IsLive() const { return mLive; }
    const std::shared_ptr<host::Capture>& Capture() const;

    // With a window, waits until the capture is read as far as the window's first sample,
    // so that the lines' levels there are known, showing progress. A usage error when the
    // capture ends before it.
    void WaitForFirstSample(ProgressLine& progress);
    // Waits until the whole file is read, showing progress; throws the error that ended
    // reading early, or Interrupted when the user stops it.
    void WaitUntilRead(ProgressLine& progress);
    // Throws the error that ended reading early, if any, once the reader has ended.
    void Finish();
    // Asks the reader to stop early.
    void Stop();
    // Once the run has succeeded: puts the session that --save wrote in place and, after an
    // acquisition that the queue's bound stopped (the outputs kept), throws an AppError
    // (status 1) saying how far it got. Nothing for a capture file.
    void ReportAcquisition() const;

  private:
    // Waits while `reading()` holds and the reader goes on, showing progress.
    template <typename Reading>
    void WaitWhile(Reading reading, ProgressLine& progress);
    // Opens the acquisition that the flags ask for (AcquireFlags), as a live capture.
    void Acquire(const CaptureFlags& flags, capture::ReadOptions options);

    std::string mPath;
    WindowFlags mWindow;
    bool mLive = false;
    std::unique_ptr<capture::CaptureStream> mStream;
    std::shared_ptr<const acquire::AcquisitionOutcome> mAcquired;
};

}  // namespace app
