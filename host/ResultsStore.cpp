/*
 * Publishes the worker's results and finds a channel's marker column, which MarkersOf creates at
 * its first marker.
 */
#include "host/ResultsStore.h"

namespace host {

void ResultsStore::Commit() {
    mCommittedFrames.store(mFrames.Added(), std::memory_order_release);
    // Stored after the frame count: whoever acquires this count and then reads FrameCount() finds
    // the packets' frames included.
    mCommittedPackets.store(mPacketsAdded, std::memory_order_release);
    for (const auto& line : mLines) line->Commit();
}

MarkerColumn& ResultsStore::MarkersOf(const Channel& channel) {
    // Searched without the lock, since only this thread grows the list.
    for (auto& line : mLines) {
        if (line->LineChannel() == channel) return *(mLastLine = line.get());
    }
    auto line = std::make_unique<MarkerColumn>(channel);
    std::lock_guard<std::mutex> lock(mLinesMutex);
    mLines.push_back(std::move(line));
    // The column is held by pointer, so mLastLine stays valid when the vector grows.
    return *(mLastLine = mLines.back().get());
}

std::vector<AnalyzerResults::Marker> ResultsStore::Markers(const Channel& channel) const {
    const MarkerColumn* line = nullptr;
    {
        std::lock_guard<std::mutex> lock(mLinesMutex);
        for (const auto& m : mLines) {
            if (m->LineChannel() == channel) line = m.get();
        }
    }
    if (line == nullptr) return {};
    // The lock guards just the list; columns are not removed from it, so the pointer outlives the
    // lock.
    return line->Committed();
}

U64 ResultsStore::BytesUsed() const {
    U64 bytes = mFrames.BytesUsed() + mPackets.BytesUsed();
    std::lock_guard<std::mutex> lock(mLinesMutex);
    for (const auto& line : mLines) bytes += line->BytesUsed();
    return bytes;
}

}  // namespace host
