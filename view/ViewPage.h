// `quobe-spi view`: one self-contained HTML page that draws a decoded capture as a host
// application would: the four lines with their labels and a time axis, the clock markers,
// each frame as a bubble with the plug-in's bubble texts, packets shaded, and a table of
// the frames (the plug-in's table texts) and of the transcript lines. The page needs no
// network: its script, styles and data are all inside it.
//
// The data are stored compactly (see PageData.h), so that a capture of 100 million
// samples gives a page of a few megabytes that the browser draws smoothly.
#pragma once

#include <optional>
#include <string>

#include "host/types/AnalyzerTypes.h"

class AnalyzerResults;
class AnalyzerSettings;

namespace host {
class Capture;
}

namespace view {

struct ViewInput {
    const host::Capture* capture = nullptr;
    // The decoded results; the plug-in builds its texts into this object, so it is not const.
    AnalyzerResults* results = nullptr;
    // The analyzer's settings record: its registered lines give labels and channels.
    const AnalyzerSettings* settings = nullptr;
    DisplayBase base = Hexadecimal;
    // Shown in the page's heading, e.g. the capture's file name.
    std::string title;
    // The plug-in's transcript export, when both data lines are in use.
    std::optional<std::string> transcript;
};

std::string BuildViewPage(const ViewInput& input);

// The page of `quobe-spi serve`: the same template, styles and drawing, with a script that
// asks the server for what it shows.
std::string BuildServedPage(const std::string& title);

// Writes a page through the host's export files: a temporary file beside the target,
// renamed over it when complete; "-" is standard output. A failure is recorded in the
// calling thread's host::DiagnosticsScope, as for an export.
void WritePageFile(const std::string& page, const std::string& target);

// The plug-in's export (option 0) written to a temporary file and read back; empty when
// the export wrote nothing. Failures are recorded in the calling thread's
// host::DiagnosticsScope as failures of the page `target` ("page.html: cannot make the
// transcript: ..."): the temporary file is the page's own business, not the user's.
std::string ReadExportText(AnalyzerResults& results, DisplayBase base, const std::string& target);

}  // namespace view
