/*
 * Forwards the worker's frames, markers and packets to one ResultsStore and answers the reading
 * calls from it. Reads take one of two paths: a streamed store is asked through calls made for its
 * single reader, a kept one is indexed directly. SetResultsMode picks the path, so it has to run
 * before anything is added. Result strings, bubble channels and the progress handler stay in this
 * object and do not pass through the store.
 */
#include "host/sdk/AnalyzerResults.h"

#include "host/model/FrameSource.h"
#include "host/model/ResultsMode.h"
#include "host/model/ResultsStore.h"
#include "host/sdk/ExportFlush.h"
#include "host/sdk/HostDiagnostics.h"

AnalyzerResults::AnalyzerResults() : mStore(std::make_unique<host::ResultsStore>()) {}

AnalyzerResults::~AnalyzerResults() = default;

void AnalyzerResults::AddWantedMarker(U64 sample_number, MarkerType marker_type,
                                      const Channel& channel) {
    mStore->AddWantedMarker(sample_number, marker_type, channel);
}

U64 AnalyzerResults::AddFrame(const Frame& frame) {
    return mStore->AddFrame(frame);
}

U64 AnalyzerResults::CommitPacketAndStartNewPacket() {
    return mStore->ClosePacket();
}

void AnalyzerResults::CommitResults() {
    mStore->Commit();
}

U64 AnalyzerResults::CloseOpenPacket() {
    // The packet is closed before the commit, so that readers see it together with its last
    // frames. The other order would leave it uncommitted at the capture's end.
    const U64 closed = CommitPacketAndStartNewPacket();
    CommitResults();
    return closed;
}

void AnalyzerResults::SetResultsMode(const host::ResultsMode& mode, const std::atomic<bool>* stop) {
    mStore->KeepMarkers(mode.keep_markers);
    mStore->SetObserver(mode.observer);
    // Read after the marker setting and the observer have been handed over, because AddMarker
    // tests this copy and does not ask the store again.
    mMarkersWanted = mStore->MarkersWanted();
    if (mode.streamed) mStore->Stream(mode.window_frames, stop);
}

void AnalyzerResults::EndOfResults(bool complete) {
    mStore->EndOfResults(complete);
}

void AnalyzerResults::EndStreamedReading() {
    mStore->EndReading();
}

U64 AnalyzerResults::GetNumFrames() const {
    if (mStore->Streamed()) {
        const U64 count = mStore->WaitForFrames([] { host::FlushExportFiles(); });
        // Asked only after the wait, when the worker may have ended early. The count is still
        // returned, so an export loop finishes normally and the cancellation shows only in the
        // scope.
        if (mStore->EndedIncomplete()) {
            if (host::DiagnosticsScope* scope = host::DiagnosticsScope::Current()) {
                scope->MarkExportCancelled();
            }
        }
        return count;
    }
    return mStore->FrameCount();
}

// The store is asked first, and the source is used with the same index, not one counted from the
// store's end. With 10 frames in the store and 15 in the source, index 12 gives the source's frame
// 12 and index 20 an empty Frame.
Frame AnalyzerResults::GetFrame(U64 frame_index) const {
    if (mStore->Streamed()) return mStore->ReadFrame(frame_index);
    if (frame_index < mStore->FrameCount()) return mStore->FrameAt(frame_index);
    if (mFrameSource != nullptr && frame_index < mFrameSource->FrameCount()) {
        return mFrameSource->FrameAt(frame_index);
    }
    return Frame();
}

// For kept results a cursor remembers the packet of the last call. Ascending indexes only move it
// forward; an earlier index triggers a binary search.
U64 AnalyzerResults::GetPacketContainingFrameSequential(U64 frame_index) {
    if (mStore->Streamed()) return mStore->ReadPacketOf(frame_index);
    const host::ResultsStore& store = *mStore;
    const U64 count = store.PacketCount();
    if (count == 0) return INVALID_RESULT_INDEX;
    // Asked for an earlier frame than last time: find the place again.
    if (mPacketCursor >= count || store.PacketAt(mPacketCursor).first_frame > frame_index) {
        // With packets starting at frames 0, 4 and 9, frame 5 ends the search at lo = 2, so the
        // cursor becomes 1.
        U64 lo = 0, hi = count;  // the first packet that starts after the frame
        while (lo < hi) {
            const U64 mid = lo + (hi - lo) / 2;
            if (store.PacketAt(mid).first_frame <= frame_index) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        // When lo is 0 the first packet already starts after the frame. The cursor stays at 0 to
        // avoid wrapping below zero, and the range check at the end rejects the frame.
        mPacketCursor = lo == 0 ? 0 : lo - 1;
    }
    // Stops at the last packet even if the frame lies beyond it, so the cursor remains a valid
    // index for the next call.
    while (mPacketCursor + 1 < count && store.PacketAt(mPacketCursor).last_frame < frame_index) {
        ++mPacketCursor;
    }
    const Packet& p = store.PacketAt(mPacketCursor);
    // The search yields only a candidate: a frame past the last closed packet belongs to none and
    // gets INVALID_RESULT_INDEX.
    if (p.first_frame <= frame_index && frame_index <= p.last_frame) return mPacketCursor;
    return INVALID_RESULT_INDEX;
}

void AnalyzerResults::ClearResultStrings() {
    mResultStrings.clear();
}

void AnalyzerResults::AddResultString(const char* str1, const char* str2, const char* str3,
                                      const char* str4, const char* str5, const char* str6) {
    std::string text;
    // Pieces are joined without a separator. If all are null, an empty string is still added.
    for (const char* piece : {str1, str2, str3, str4, str5, str6}) {
        if (piece != nullptr) text += piece;
    }
    mResultStrings.push_back(std::move(text));
}

void AnalyzerResults::AddChannelBubblesWillAppearOn(const Channel& channel) {
    mBubbleChannels.push_back(channel);
}

bool AnalyzerResults::UpdateExportProgressAndCheckForCancel(U64 completed_frames,
                                                            U64 total_frames) {
    // Without a handler the export is never cancelled here.
    const bool cancel = mExportProgress ? mExportProgress(completed_frames, total_frames) : false;
    if (cancel) {
        if (host::DiagnosticsScope* scope = host::DiagnosticsScope::Current()) {
            scope->MarkExportCancelled();
        }
    }
    return cancel;
}

std::vector<AnalyzerResults::Marker> AnalyzerResults::GetMarkers(const Channel& channel) const {
    return mStore->Markers(channel);
}

std::vector<AnalyzerResults::Packet> AnalyzerResults::GetPackets() const {
    // The count is taken once, so packets that arrive during the copy are left out.
    const U64 count = mStore->PacketCount();
    std::vector<Packet> packets;
    packets.reserve(count);
    for (U64 i = 0; i < count; ++i) packets.push_back(mStore->PacketAt(i));
    return packets;
}

U64 AnalyzerResults::GetNumPackets() const {
    return mStore->PacketCount();
}

void AnalyzerResults::SetExportProgressHandler(std::function<bool(U64, U64)> handler) {
    mExportProgress = std::move(handler);
}

U64 AnalyzerResults::BytesUsed() const {
    return mStore->BytesUsed();
}
