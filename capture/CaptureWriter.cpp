/*
 * Picks the writer from the lower-cased end of the path, so "A.VCD" goes to WriteVcd, and throws
 * on another ending before it opens a file.
 */
#include "capture/CaptureWriter.h"

#include <cctype>

#include "capture/CaptureError.h"

namespace capture {

void WriteCapture(const std::string& path, const host::Capture& capture) {
    std::string lower = path;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.ends_with(".vcd")) return WriteVcd(path, capture);
    if (lower.ends_with(".sr")) return WriteSigrok(path, capture);
    ThrowMalformed("cannot tell the format to write: name the file .vcd or .sr");
}

}  // namespace capture
