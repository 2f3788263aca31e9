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

CaptureSummary SummarizeCapture(const host::Capture& capture) {
    CaptureSummary summary;
    summary.sample_rate = capture.SampleRate();
    summary.sample_count = capture.SampleCount();
    for (U32 line = 0; line < capture.LineCount(); ++line) {
        summary.lines.push_back({line, capture.LineName(line), capture.InitialLevel(line),
                                 capture.Edges(line).Published()});
    }
    return summary;
}

std::string SecondsText(U64 samples, U32 rate) {
    if (rate == 0) return "";
    U32 decimals = 0;
    U64 scale = 1;
    while (scale < rate) {
        scale *= 10;
        ++decimals;
    }
    const U128 scaled = (U128{samples} * scale * 2 + rate) / (U128{rate} * 2);
    const U64 whole = static_cast<U64>(scaled / scale);
    std::string text = std::to_string(whole);
    if (decimals > 0) {
        // Appended piece by piece: the digits below scale never outnumber the decimals.
        const std::string fraction = std::to_string(static_cast<U64>(scaled % scale));
        text += '.';
        text.append(decimals - std::min<size_t>(decimals, fraction.size()), '0');
        text += fraction;
    }
    return text;
}

std::string DurationText(U64 samples, U32 rate) {
    if (rate == 0) return "unknown";
    return SecondsText(samples, rate) + " s";
}

std::string FormatCaptureInfo(const CaptureSummary& summary) {
    std::string text;
    text += "sample rate  " + FormatSampleRate(summary.sample_rate) + " (" +
            std::to_string(summary.sample_rate) + " Hz)\n";
    text += "samples      " + std::to_string(summary.sample_count) + "\n";
    text += "duration     " + DurationText(summary.sample_count, summary.sample_rate) + "\n";
    text += "lines        " + std::to_string(summary.lines.size()) + "\n";
    size_t index_width = 5, name_width = 4;
    for (const LineSummary& l : summary.lines) {
        index_width = std::max(index_width, std::to_string(l.index).size());
        name_width = std::max(name_width, l.name.size());
    }
    text +=
        "  " + Pad("index", index_width) + "  " + Pad("name", name_width) + "  initial  edges\n";
    for (const LineSummary& l : summary.lines) {
        text += "  " + Pad(std::to_string(l.index), index_width) + "  " + Pad(l.name, name_width) +
                "  " + Pad(l.initial_level == BIT_HIGH ? "high" : "low", 7) + "  " +
                std::to_string(l.edges) + "\n";
    }
    return text;
}

}  // namespace capture
