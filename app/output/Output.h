// What decode writes: the analyzer's export (the register transcript with both data lines
// in use, the CSV table otherwise; the plug-in decides), or one line per frame: its index,
// start time and table text (--frames; an error frame named, not shown as zero words),
//        0  0.00002575    MOSI: 0x83;  MISO: 0x00
//       27  0.00166806    error: settings mismatch
// a JSON object (--json):
//   {"index":0,"start":110,"end":140,"time":0.00000110,"packet":0,"mosi":2,"miso":null,
//    "mosi_hex":"0x2","miso_hex":null,"flags":0}
// (`packet` null for a frame in no packet, `mosi`/`miso` and their hex texts for a line not
// in use), or a CSV row (--table, after its header; FrameTable.h).
//
// Every form goes to a file through the host's export files (a temporary file renamed
// over the target when complete) or to standard output for "-". A file that cannot be
// written is an error naming it (status 1); an interrupt discards the unfinished file.
//
// The results may still be growing (a streamed store, host/model/ResultsStore.h): every form
// reads the frame count again at each frame and writes each line as soon as its frames
// are there, so the writer follows the decode; the bytes are those of the finished results.
#pragma once

#include <functional>
#include <string>

#include "app/output/FrameContext.h"
#include "host/types/AnalyzerTypes.h"

class AnalyzerResults;

namespace app {

enum class OutputForm { Export, Frames, Json, Table };

struct OutputRequest {
    OutputForm form = OutputForm::Export;
    std::string target = "-";
    DisplayBase base = Hexadecimal;
    // The plug-in's warnings while it exports go to standard error.
    bool show_warnings = true;
};

// Writes the results in the requested form; `cancelled` is asked now and then whether the
// user stopped the program. Throws Interrupted when it did, an AppError for a file error.
void WriteResults(AnalyzerResults& results, const OutputRequest& request,
                  const FrameContext& context, const std::function<bool()>& cancelled);

// One frame as the JSON object above, without a line feed.
std::string FrameJson(AnalyzerResults& results, U64 frame_index, const FrameContext& context);

// One frame's table text, as the plug-in builds it.
std::string FrameText(AnalyzerResults& results, U64 frame_index, DisplayBase base);

// One frame's --frames line above, without a line feed.
std::string FramesLine(AnalyzerResults& results, U64 frame_index, const FrameContext& context,
                       DisplayBase base);

}  // namespace app
