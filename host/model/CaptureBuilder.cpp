/*
 * Builds a complete capture in memory from listed transitions, and derives a line's level at a
 * sample from the parity of the transitions counted up to it.
 */
#include "host/model/CaptureBuilder.h"

#include <stdexcept>

namespace host {

std::shared_ptr<Capture> MakeCapture(U32 sample_rate, U64 sample_count,
                                     const std::vector<LineSpec>& lines) {
    // Keeps the order of `lines`, so index `i` below names the same line in both.
    std::vector<LineInfo> infos;
    for (const auto& l : lines) infos.push_back({l.name, l.initial_level});
    auto capture = std::make_shared<Capture>(sample_rate, std::move(infos));
    for (U32 i = 0; i < lines.size(); ++i) {
        U64 previous = 0;
        bool first = true;
        for (U64 t : lines[i].transitions) {
            // Checked before each append, since the edge store needs strictly ascending samples; a
            // repeated sample throws too.
            if (t == 0 || (!first && t <= previous) || t >= sample_count) {
                throw std::invalid_argument("transitions must be ascending and inside the capture");
            }
            capture->AddTransition(i, t);
            previous = t;
            first = false;
        }
    }
    capture->Finish(sample_count);
    return capture;
}

BitState LevelAt(const Capture& capture, U32 line, U64 sample) {
    const EdgeStore& edges = capture.Edges(line);
    // A transition at `sample` itself counts: with {10, 20, 35}, sample 35 gives 3, odd, so the
    // initial level is inverted.
    const U64 passed = edges.CountThrough(sample, edges.Published());
    const BitState initial = capture.InitialLevel(line);
    return (passed & 1) ? Invert(initial) : initial;
}

}  // namespace host
