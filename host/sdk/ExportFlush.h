// The export files that the calling thread has open and writes straight to their target
// (standard output, a pipe, a terminal: see AnalyzerHelpers::StartFile): what they hold in
// their buffers can be written out at once, so that a reader on the other side sees what
// the export has written so far.
#pragma once

namespace host {

// Writes out the buffered bytes of the calling thread's direct export files.
void FlushExportFiles();

}  // namespace host
