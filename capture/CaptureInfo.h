// What `quobe-spi info` prints about a capture:
//   sample rate  16 MHz (16000000 Hz)
//   samples      4000
//   duration     0.00025000 s
//   lines        4
//     index  name  initial  edges
//     0      MOSI  low      24
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/model/Capture.h"

namespace capture {

// samples / rate in seconds with ceil(log10(rate)) decimals, rounded half up, exact:
// 4000 samples at 16 MHz give "0.00025000"; "" for a rate of 0.
std::string SecondsText(U64 samples, U32 rate);
// The same with its unit, "0.00025000 s", or "unknown".
std::string DurationText(U64 samples, U32 rate);

// Receives the text a piece at a time.
using TextSink = std::function<void(std::string_view)>;
// A line's name as it is to be shown (escaped for a terminal, say).
using ShownName = std::function<std::string(std::string)>;

// Writes the text above of what the capture holds so far (all of it once finished), one
// line each ending in a line feed, to `out` in pieces of some kilobytes: the lines of a
// capture of a million wires are made one at a time, never held together.
void WriteCaptureInfo(const host::Capture& capture, const ShownName& shown, const TextSink& out);
// The same text whole, with the names as they are.
std::string FormatCaptureInfo(const host::Capture& capture);

// Gathers pieces of text and hands them on in pieces of about kBytes.
class TextBatch {
  public:
    static constexpr size_t kBytes = 64 * 1024;

    explicit TextBatch(const TextSink& out) : mOut(out) {}
    void Add(std::string_view text) {
        mText += text;
        if (mText.size() >= kBytes) Flush();
    }
    void Flush() {
        if (!mText.empty()) mOut(mText);
        mText.clear();
    }

  private:
    const TextSink& mOut;
    std::string mText;
};

}  // namespace capture
