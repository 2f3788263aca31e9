/*
 * Turns a capture's counters and line table into aligned text. WriteCaptureInfo passes rows
 * through a TextBatch to the sink, and FormatCaptureInfo runs the same path with a sink that
 * collects into one string. Durations are computed in integers, so no floating-point error enters.
 */
#include "capture/CaptureInfo.h"

#include <algorithm>

#include "capture/SampleFormat.h"
#include "host/types/WideInt.h"

namespace capture {

namespace {

std::string Pad(const std::string& text, size_t width) {
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

}  // namespace

std::string SecondsText(U64 samples, U32 rate) {
    if (rate == 0) return "";
    U32 decimals = 0;
    U64 scale = 1;
    // Stops at the first power of ten not below the rate: 16000000 gives scale 100000000 and 8
    // decimals, while 1 gives no decimals.
    while (scale < rate) {
        scale *= 10;
        ++decimals;
    }
    // Adding half the divisor before dividing rounds half up; 128 bits are needed because samples
    // * scale can exceed 64.
    const U128 scaled = (U128{samples} * scale * 2 + rate) / (U128{rate} * 2);
    const U64 whole = static_cast<U64>(scaled / scale);
    std::string text = std::to_string(whole);
    if (decimals > 0) {
        // Appended piece by piece: the digits below scale never outnumber the decimals.
        const std::string fraction = std::to_string(static_cast<U64>(scaled % scale));
        text += '.';
        // Restores leading zeros lost by to_string: 25000 with 8 decimals becomes 00025000.
        text.append(decimals - std::min<size_t>(decimals, fraction.size()), '0');
        text += fraction;
    }
    return text;
}

std::string DurationText(U64 samples, U32 rate) {
    if (rate == 0) return "unknown";
    return SecondsText(samples, rate) + " s";
}

void WriteCaptureInfo(const host::Capture& capture, const ShownName& shown, const TextSink& out) {
    const U32 rate = capture.SampleRate();
    // Read once, so the samples and duration rows agree even if the capture is still growing.
    const U64 samples = capture.SampleCount();
    const U32 lines = capture.LineCount();
    TextBatch text(out);
    text.Add("sample rate  " + FormatSampleRate(rate) + " (" + std::to_string(rate) + " Hz)\n");
    text.Add("samples      " + std::to_string(samples) + "\n");
    text.Add("duration     " + DurationText(samples, rate) + "\n");
    text.Add("lines        " + std::to_string(lines) + "\n");
    // The columns are as wide as their widest entry: a first look through the names.
    const size_t index_width =
        std::max<size_t>(5, lines == 0 ? 1 : std::to_string(lines - 1).size());
    size_t name_width = 4;
    for (U32 line = 0; line < lines; ++line) {
        name_width = std::max(name_width, shown(capture.LineName(line)).size());
    }
    text.Add("  " + Pad("index", index_width) + "  " + Pad("name", name_width) +
             "  initial  edges\n");
    for (U32 line = 0; line < lines; ++line) {
        text.Add("  " + Pad(std::to_string(line), index_width) + "  " +
                 Pad(shown(capture.LineName(line)), name_width) + "  " +
                 Pad(capture.InitialLevel(line) == BIT_HIGH ? "high" : "low", 7) + "  " +
                 std::to_string(capture.TransitionCount(line)) + "\n");
    }
    // TextBatch has no flushing destructor, so the last partial batch would be lost without this.
    text.Flush();
}

std::string FormatCaptureInfo(const host::Capture& capture) {
    std::string whole;
    WriteCaptureInfo(
        capture, [](std::string name) { return name; },
        [&whole](std::string_view piece) { whole += piece; });
    return whole;
}

}  // namespace capture
