// The export files that the calling thread has started (AnalyzerHelpers::StartFile) and not
// ended. An export that an exception ends midway (memory that ran out in the plug-in's own
// code) never ends its files; the host closes them for it.
#pragma once

namespace host {

// Closes the calling thread's open export files without finishing them: their temporary
// files are removed and their targets stay as they were; nothing is reported.
void AbandonExportFiles() noexcept;

}  // namespace host
