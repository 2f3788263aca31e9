// The host's store of an analyzer's results: frames, packets and each line's markers. The
// worker writes them straight into append-only columns; Commit publishes how far each
// column is readable, so neither side takes a lock on the way (only a line's first marker
// takes one, to add the line). Packet ids are dense from 0 and given only to packets that
// hold at least one frame.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "host/AnalyzerResults.h"
#include "host/AnalyzerTypes.h"
#include "host/AppendOnlyBlocks.h"
#include "host/FrameColumn.h"
#include "host/MarkerColumn.h"

namespace host {

class ResultsStore {
  public:
    // --- worker side ---
    U64 AddFrame(const Frame& frame) { return mFrames.Add(frame); }
    void AddMarker(U64 sample, MarkerType type, const Channel& channel) {
        // A decoder adds its markers to one line after another most of the time.
        MarkerColumn& line = mLastLine != nullptr && mLastLine->LineChannel() == channel
                                 ? *mLastLine
                                 : MarkersOf(channel);
        line.Add(sample, type);
    }
    // Closes the open packet and opens the next; the closed packet's id, or
    // INVALID_RESULT_INDEX when it held no frame.
    U64 ClosePacket() {
        const U64 frames = mFrames.Added();
        if (frames == mOpenPacketFirst) return INVALID_RESULT_INDEX;
        mPackets.Slot(mPacketsAdded) = {mOpenPacketFirst, frames - 1};
        mOpenPacketFirst = frames;
        return mPacketsAdded++;
    }
    // Makes everything added so far visible to readers.
    void Commit();

    // --- any thread: what was committed ---
    U64 FrameCount() const { return mCommittedFrames.load(std::memory_order_acquire); }
    // Only below FrameCount().
    Frame FrameAt(U64 index) const { return mFrames.At(index); }
    U64 PacketCount() const { return mCommittedPackets.load(std::memory_order_acquire); }
    // Only below PacketCount().
    const AnalyzerResults::Packet& PacketAt(U64 id) const { return mPackets.At(id); }
    std::vector<AnalyzerResults::Marker> Markers(const Channel& channel) const;
    U64 BytesUsed() const;

  private:
    MarkerColumn& MarkersOf(const Channel& channel);

    // Worker side.
    U64 mPacketsAdded = 0;
    U64 mOpenPacketFirst = 0;
    MarkerColumn* mLastLine = nullptr;

    FrameColumn mFrames;
    AppendOnlyBlocks<AnalyzerResults::Packet, 10> mPackets;
    std::atomic<U64> mCommittedFrames{0};
    std::atomic<U64> mCommittedPackets{0};

    // Lines with markers; the list grows under mLinesMutex, and only the worker grows it.
    mutable std::mutex mLinesMutex;
    std::vector<std::unique_ptr<MarkerColumn>> mLines;
};

}  // namespace host
