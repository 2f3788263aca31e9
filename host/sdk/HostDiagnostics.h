// What the host's static helpers report while a host operation runs: warnings raised by a
// plug-in through AnalyzerHelpers::Assert, export files that could not be written, and how
// the last SimpleArchive given a text read it (a settings string that a plug-in loaded).
// A scope collects them for the thread that opens it, so the application can decide what
// to do next; without a scope, warnings still go to standard error.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/sdk/ArchiveReading.h"

namespace host {

class DiagnosticsScope {
  public:
    // `echo_warnings`: also write warnings to standard error as they come.
    explicit DiagnosticsScope(bool echo_warnings = true);
    ~DiagnosticsScope();
    DiagnosticsScope(const DiagnosticsScope&) = delete;
    DiagnosticsScope& operator=(const DiagnosticsScope&) = delete;

    const std::vector<std::string>& Warnings() const { return mWarnings; }
    // One entry per failed export file: "FILE: reason".
    const std::vector<std::string>& FileErrors() const { return mFileErrors; }

    // Used by the helpers: the innermost scope of this thread, or null.
    static DiagnosticsScope* Current();
    void AddWarning(std::string message) { mWarnings.push_back(std::move(message)); }
    void AddFileError(std::string message) { mFileErrors.push_back(std::move(message)); }
    // An export file failed where there was no memory left to say which and why.
    void MarkFileErrorUntold() noexcept { mFileErrorUntold = true; }
    bool FileErrorUntold() const { return mFileErrorUntold; }
    bool EchoWarnings() const { return mEcho; }

    // Recorded by a SimpleArchive that was given a text, when it goes.
    void RecordArchiveReading(ArchiveReading reading) { mArchiveReading = std::move(reading); }
    const std::optional<ArchiveReading>& LastArchiveReading() const { return mArchiveReading; }

    // An export of this thread was cancelled (its progress check answered true). With
    // `discard` set, EndFile then drops the temporary file and leaves the target as it was,
    // which the application asks for when the user interrupts an export.
    void SetDiscardCancelledExports(bool discard) { mDiscardCancelled = discard; }
    void MarkExportCancelled() { mExportCancelled = true; }
    // A new export file starts (StartFile): a cancel belongs to the export it happened in,
    // so a later export in the same scope is written as usual.
    void BeginExport() { mExportCancelled = false; }
    bool ShouldDiscardExport() const { return mDiscardCancelled && mExportCancelled; }
    bool ExportCancelled() const { return mExportCancelled; }

    // Asked while an export file waits for something that may never come (a FIFO's
    // reader): true gives the wait up and cancels the export. None: the wait goes on.
    void SetGiveUpWaiting(std::function<bool()> give_up) { mGiveUp = std::move(give_up); }
    const std::function<bool()>& GiveUpWaiting() const { return mGiveUp; }

  private:
    bool mEcho;
    bool mDiscardCancelled = false;
    bool mExportCancelled = false;
    bool mFileErrorUntold = false;
    std::vector<std::string> mWarnings;
    std::vector<std::string> mFileErrors;
    std::optional<ArchiveReading> mArchiveReading;
    std::function<bool()> mGiveUp;
    DiagnosticsScope* mOuter;
};

}  // namespace host
