// A part of a capture that an analyzer of its own decodes beside others (SegmentedDecode.h):
// where its cursors begin, and where the line that ends it ends for the cursor on it.
//
// A segment begins and ends inside a gap of the ENABLE line, where a decoder holds nothing
// but its cursors (host/README.md, "Why a split loses nothing"). Its cursors begin at its first
// sample; the ENABLE cursor sees the line end at the segment's last sample (the other cursors see
// the whole capture, as a clock's next edge may lie past it), so the decoder ends there as at the
// end of a capture.
#pragma once

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "host/model/Capture.h"
#include "host/model/EdgeStore.h"
#include "host/types/AnalyzerTypes.h"

namespace host {

// Where a cursor begins: at `sample`, before transition `edge` of its line, at `level`.
struct CursorStart {
    U64 sample = 0;
    U64 edge = 0;
    BitState level = BIT_LOW;
};

// The end of a segment on the line that ends it. Set once by the capture's writer, before
// it publishes anything past it, so that a cursor that sees more sees the end too.
struct SegmentEnd {
    static constexpr U64 kOpen = ~U64{0};
    // The segment's last sample, or kOpen while it is not known.
    std::atomic<U64> last_sample{kOpen};
    // The line's transitions at or before it.
    std::atomic<U64> edges{0};
    // Set by the cursor when the decoder came to the end: the segment ended there, not at
    // the end of the capture.
    std::atomic<bool> reached{false};
    // Set by the session when its decoder came to the end with frames in an open packet,
    // which one analyzer would have carried into the next period.
    std::atomic<bool> packet_left_open{false};

    void Set(U64 last, U64 edge_count) {
        edges.store(edge_count, std::memory_order_relaxed);
        last_sample.store(last, std::memory_order_release);
    }
};

struct Segment {
    U64 first_sample = 0;
    // For each line that keeps its transitions: where a cursor on it begins. Empty for the
    // first segment, which begins where the capture does, with cursors made as usual.
    std::vector<std::pair<U32, CursorStart>> starts;
    U32 end_line = 0;
    SegmentEnd end;
    // Marks at the segment's start on the lines it reads, so that the capture keeps what
    // its cursors begin with until they are made. Made before the segment is handed on,
    // then only let go: any thread, as often as asked.
    std::vector<std::pair<U32, std::unique_ptr<EdgeStore::Mark>>> holds;

    bool AtCaptureStart() const { return starts.empty(); }
    // Where a cursor on `line` begins, or null for a line the segment does not hold.
    const CursorStart* StartOf(U32 line) const {
        for (const auto& [held, start] : starts) {
            if (held == line) return &start;
        }
        return nullptr;
    }

    // Lets go of the hold on `line` (its cursor now holds it), or of all of them.
    void LetGo(const Capture& capture, U32 line) const {
        for (const auto& [held, mark] : holds) {
            if (held == line) capture.DetachReader(held, *mark);
        }
    }
    void LetGoAll(const Capture& capture) const {
        for (const auto& [held, mark] : holds) capture.DetachReader(held, *mark);
    }
};

}  // namespace host
